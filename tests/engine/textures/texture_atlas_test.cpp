/*
 * Exercises a growable array of textured quads that is edited on the CPU, uploaded to GL buffers
 * when needed and drawn with indexed triangles. The editing tests tag quads with a number and read
 * the order back, while the drawing tests render to the screen and sample pixels. Upload tests
 * alternate partial draws and edits to show that the buffer never falls behind the array. The
 * drawing helper runs once with vertex array objects and once with the extensions switched off, so
 * both paths must give the same picture.
 */
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/director/DrawCallCounter.h"
#include "engine/gl/GLStateCache.h"
#include "engine/director/SGConfiguration.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureAtlas.h"
#include "engine/textures/SGTextureCache.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/SGGLExtensions.h"
#include "engine/platform/SGPNGWriter.h"
#include "tests/engine/GLTestContext.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace {

using sg::SGTextureAtlas;
using sg::TexturedQuad;

// The fixture owns one reference to a small texture without pixel data. Each test releases its
// atlas before tear-down drops that reference.
class TextureAtlas : public kxtest::GLTestContext {
protected:
    void SetUp() override {
        kxtest::GLTestContext::SetUp();
        sg::SGConfiguration::sharedConfiguration()->gatherGLInfo();
        texture = new sg::SGTexture2D();
        texture->initWithData(nullptr, sg::kTexturePixelFormatRGBA8888, 2, 2, sg::SGSize(2, 2));
    }
    void TearDown() override { texture->release(); }

    sg::SGTexture2D* texture = nullptr;
};

// A quad whose vertices all carry the marker in x.
TexturedQuad marked(float marker) {
    // The empty braces zero the other fields, so quads differ only in the marker.
    TexturedQuad quad{};
    quad.tl.x = quad.bl.x = quad.tr.x = quad.br.x = marker;
    return quad;
}

// Reads only the quads below the total, so the result shows both their order and their count.
std::vector<float> markers(SGTextureAtlas* atlas) {
    std::vector<float> values;
    const TexturedQuad* quads = atlas->getQuads();
    for (std::uint32_t i = 0; i < atlas->getTotalQuads(); ++i) {
        values.push_back(quads[i].tl.x);
    }
    return values;
}

TEST_F(TextureAtlas, SetUpFillsTwoTrianglesPerQuad) {
    auto* atlas = new SGTextureAtlas();
    // Taken before set-up, so the checks can show that the atlas adds one reference and gives it
    // back when released.
    const unsigned int references = texture->getReferenceCount();
    ASSERT_TRUE(atlas->initWithTexture(texture, 3));
    EXPECT_EQ(texture->getReferenceCount(), references + 1);
    EXPECT_EQ(atlas->getTexture(), texture);
    EXPECT_EQ(atlas->getCapacity(), 3u);
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_NE(atlas->getVertexBuffer(), 0u);
    EXPECT_NE(atlas->getIndexBuffer(), 0u);
    EXPECT_EQ(atlas->getVertexArrayObject() != 0, sg::SGGLExtensions::hasVertexArrayObject());
    // Three quads take 6 indices each. Quad i uses 4i, 4i+1, 4i+2 and then 4i+3, 4i+2, 4i+1, so
    // its two triangles share an edge; quad 1 gives 4, 5, 6, 7, 6, 5.
    const std::vector<GLushort> indices(atlas->getIndices(), atlas->getIndices() + 18);
    EXPECT_EQ(indices, (std::vector<GLushort>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9}));
    const TexturedQuad zero{};
    // The last quad was never written and must be all zero, not leftover memory.
    EXPECT_EQ(std::memcmp(atlas->getQuads() + 2, &zero, sizeof(zero)), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    atlas->release();
    EXPECT_EQ(texture->getReferenceCount(), references);
}

TEST_F(TextureAtlas, QuadEditsMoveTheRightQuads) {
    auto* atlas = new SGTextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(texture, 4));
    const TexturedQuad a = marked(1), b = marked(2), c = marked(3), d = marked(4);

    // Writing past the total but within the capacity raises the total to index + 1, here 2. Quad 0
    // counts from then on, although it is filled only by the next update.
    atlas->updateQuad(&b, 1);
    EXPECT_EQ(atlas->getTotalQuads(), 2u);
    atlas->updateQuad(&a, 0);
    EXPECT_EQ(markers(atlas), (std::vector<float>{1, 2}));
    atlas->insertQuad(&c, 2);  // at the total: appends
    EXPECT_EQ(markers(atlas), (std::vector<float>{1, 2, 3}));
    // Inserting in front moves the three existing quads up by one place.
    atlas->insertQuad(&d, 0);
    EXPECT_EQ(markers(atlas), (std::vector<float>{4, 1, 2, 3}));
    atlas->removeQuadAtIndex(3);  // the last: nothing moves
    EXPECT_EQ(markers(atlas), (std::vector<float>{4, 1, 2}));
    // Removing the first quad moves those behind it down, so their order is kept.
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(markers(atlas), (std::vector<float>{1, 2}));

    atlas->removeAllQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    // This only raises the count; the caller is expected to fill the quads through getQuads.
    atlas->increaseTotalQuadsWith(3);
    EXPECT_EQ(atlas->getTotalQuads(), 3u);
    atlas->release();
}

TEST_F(TextureAtlas, OutOfRangeEditsAreLoggedAndIgnored) {
    auto* atlas = new SGTextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(texture, 2));
    const TexturedQuad a = marked(1), b = marked(2), c = marked(3);
    atlas->updateQuad(&a, 0);

    // The capture ends before the checks, so that messages of failed checks do not land in the
    // examined log.
    kxtest::StdoutCapture capture;
    atlas->updateQuad(&b, 2);       // past the capacity
    atlas->insertQuad(&b, 3);       // past the total
    atlas->removeQuadAtIndex(1);    // past the total
    // Valid, since index 1 equals the total. It fills the atlas, which the next call needs to find
    // no room.
    atlas->insertQuad(&b, 1);
    atlas->insertQuad(&c, 0);       // full
    // The request is dropped whole, not cut to what fits: the total stays 2.
    atlas->increaseTotalQuadsWith(5);
    const std::string log = capture.finish();

    EXPECT_EQ(markers(atlas), (std::vector<float>{1, 2}));
    EXPECT_EQ(atlas->getTotalQuads(), 2u);
    EXPECT_NE(log.find("updateQuad: index 2 outside the capacity 2"), std::string::npos) << log;
    EXPECT_NE(log.find("insertQuad: index 3"), std::string::npos) << log;
    EXPECT_NE(log.find("removeQuadAtIndex: index 1"), std::string::npos) << log;
    EXPECT_NE(log.find("insertQuad: index 0 with 2 of 2 quads in use"), std::string::npos) << log;
    EXPECT_NE(log.find("increaseTotalQuadsWith: 5 more quads"), std::string::npos) << log;
    atlas->release();
}

TEST_F(TextureAtlas, ResizeKeepsQuadsAndCutsTheTotal) {
    auto* atlas = new SGTextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(texture, 3));
    for (std::uint32_t i = 0; i < 3; ++i) {
        const TexturedQuad quad = marked(static_cast<float>(i + 1));
        atlas->updateQuad(&quad, i);
    }
    // Shrinking drops the quads past the new capacity and lowers the total from 3 to 2.
    ASSERT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(atlas->getCapacity(), 2u);
    EXPECT_EQ(markers(atlas), (std::vector<float>{1, 2}));

    // Growing again adds room but no quads, so the third one does not return.
    ASSERT_TRUE(atlas->resizeCapacity(5));
    EXPECT_EQ(atlas->getTotalQuads(), 2u);
    // The indices of added quads must be filled as well: the fourth index of quad 4 is 4 x 4 + 3 =
    // 19.
    EXPECT_EQ(atlas->getIndices()[4 * 6 + 3], 19);
    const TexturedQuad zero{};
    EXPECT_EQ(std::memcmp(atlas->getQuads() + 4, &zero, sizeof(zero)), 0);
    // Asking for the present capacity counts as success.
    EXPECT_TRUE(atlas->resizeCapacity(5));

    // An atlas with no room is allowed, and it must be able to grow again without a GL error.
    ASSERT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    ASSERT_TRUE(atlas->resizeCapacity(1));
    EXPECT_EQ(atlas->getCapacity(), 1u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    atlas->release();
}

// A quad has four vertices and a 16-bit index reaches 65535, so 65536 / 4 = 16384 quads is the
// most that can be addressed.
TEST_F(TextureAtlas, CapacityStaysWithinSixteenBitIndices) {
    auto* atlas = new SGTextureAtlas();
    kxtest::StdoutCapture capture;
    ASSERT_TRUE(atlas->initWithTexture(texture, 20000));
    EXPECT_EQ(atlas->getCapacity(), SGTextureAtlas::kMaxCapacity);
    // The fourth index of the last quad, 4 x 16383 + 3, lands exactly on the highest value; one
    // more quad would wrap round to the first vertices.
    EXPECT_EQ(atlas->getIndices()[SGTextureAtlas::kMaxCapacity * 6 - 3], 65535);
    // Shrinking first makes the next call a real growth, so the cap is shown to hold for resizing
    // as well as for set-up.
    ASSERT_TRUE(atlas->resizeCapacity(10));
    ASSERT_TRUE(atlas->resizeCapacity(70000));
    EXPECT_EQ(atlas->getCapacity(), SGTextureAtlas::kMaxCapacity);
    const std::string log = capture.finish();
    EXPECT_NE(log.find("capacity 20000 exceeds the 16-bit index range; capped to 16384 quads"), std::string::npos)
        << log;
    EXPECT_NE(log.find("capacity 70000 exceeds"), std::string::npos) << log;
    atlas->release();
}

// Full-screen quad in clip space: the first texture row at the top.
TexturedQuad screenQuad() {
    TexturedQuad quad{};
    // The values are x, y, z, the colour, then the texture coordinates. White vertices leave the
    // texel colours unchanged.
    quad.tl = {-1, 1, 0, {255, 255, 255, 255}, 0, 0};
    quad.bl = {-1, -1, 0, {255, 255, 255, 255}, 0, 1};
    quad.tr = {1, 1, 0, {255, 255, 255, 255}, 1, 0};
    quad.br = {1, -1, 0, {255, 255, 255, 255}, 1, 1};
    return quad;
}

// Allows one step of rounding per channel and ignores alpha. The size check ends only this helper,
// not the calling test.
void expectPixel(int x, int y, int r, int g, int b) {
    const std::vector<std::uint8_t> p = sg::SGGLContext::readPixels(x, y, 1, 1);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[0], r, 1) << "red at " << x << "," << y;
    EXPECT_NEAR(p[1], g, 1) << "green at " << x << "," << y;
    EXPECT_NEAR(p[2], b, 1) << "blue at " << x << "," << y;
}

void clearScreen() {
    // Places that no quad covers read as black, which the checks rely on.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Draws a 2 x 2 PNG through an atlas: first quad full screen, then a second, black quad on the
// right half written through getQuads.
void drawPNGThroughAtlas() {
    kxtest::TempDir dir;
    // 2 x 2 opaque texels, rows top to bottom: red, green / blue, white-ish.
    const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 200, 100, 50, 255};
    const std::string path = dir.file("quad.png");
    ASSERT_TRUE(sg::SGPNGWriter::writeRGBA(path, pixels, 2, 2, false));
    sg::SGTexture2D* png = sg::SGTextureCache::sharedTextureCache()->addImage(path.c_str());
    ASSERT_NE(png, nullptr);
    // Nearest filtering gives each quarter of the screen one pure texel; linear filtering would
    // blend neighbours at the sampled points.
    png->setNearestFilter();

    auto* atlas = new SGTextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(png, 2));
    sg::SGGLProgram* program =
        sg::SGShaderCache::sharedShaderCache()->programForKey(sg::BuiltinShaderKey::PositionTextureColor);
    ASSERT_NE(program, nullptr);
    // Uniforms are set on the program in use, so this comes before setting them.
    program->use();
    program->setUniformsForBuiltins();
    // Each drawn pixel replaces what was there, so neither alpha nor the earlier screen content
    // affects the sampled colour.
    sg::blendFunc(GL_ONE, GL_ZERO);

    // Nothing exists yet: no draw, nothing uploaded.
    clearScreen();
    // The counter is shared by everything that draws, so it is zeroed to count this atlas alone.
    sg::drawCallCounter = 0;
    atlas->drawNumberOfQuads(0);
    atlas->drawNumberOfQuads(4);
    // The atlas must stay marked as changed after a draw that sent nothing, or its first real draw
    // would use an empty buffer.
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_EQ(sg::drawCallCounter, 0u);
    expectPixel(10, 10, 0, 0, 0);

    const TexturedQuad quad = screenQuad();
    atlas->updateQuad(&quad, 0);
    atlas->drawNumberOfQuads(4);  // limited to the one quad that exists
    EXPECT_FALSE(atlas->isDirty());
    EXPECT_EQ(sg::drawCallCounter, 1u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const int w = kxtest::GLTestContext::kWidth;
    const int h = kxtest::GLTestContext::kHeight;
    // readPixels rows count from the bottom of the screen.
    expectPixel(w / 4, h * 3 / 4, 255, 0, 0);
    // The points are the centres of the four quarters, far from any texel border.
    expectPixel(w * 3 / 4, h * 3 / 4, 0, 255, 0);
    expectPixel(w / 4, h / 4, 0, 0, 255);
    expectPixel(w * 3 / 4, h / 4, 200, 100, 50);

    // Callers may write through getQuads and raise the total; a larger draw uploads again.
    TexturedQuad* quads = atlas->getQuads();
    // The capacity of 2 leaves room for this write, though the quad is not yet counted in the
    // total.
    quads[1] = quad;
    for (sg::QuadVertex* v : {&quads[1].tl, &quads[1].bl, &quads[1].tr, &quads[1].br}) {
        // Maps -1 to 0 and 1 to 1, which is the right half in clip space.
        v->x = v->x * 0.5f + 0.5f;  // right half of the screen only
        v->color = {0, 0, 0, 255};
    }
    atlas->increaseTotalQuadsWith(1);
    clearScreen();
    // The right half still shows the texture, since the black quad is in the array but outside
    // this draw.
    atlas->drawNumberOfQuads(1);  // uploads only the first quad
    expectPixel(w * 3 / 4, h * 3 / 4, 0, 255, 0);
    clearScreen();
    atlas->drawQuads();  // not dirty, but the buffer lacks the second quad
    expectPixel(w / 4, h * 3 / 4, 255, 0, 0);
    // Triangles within one draw land in index order, so the second quad covers the green of the
    // first.
    expectPixel(w * 3 / 4, h * 3 / 4, 0, 0, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    atlas->release();
}

TEST_F(TextureAtlas, DrawsAPNGTextureThroughTheAtlas) {
    // Makes sure this run takes the path with vertex array objects; the last test takes the other.
    ASSERT_TRUE(sg::SGGLExtensions::hasVertexArrayObject());
    drawPNGThroughAtlas();
}

// Quad i of n: a vertical strip of the screen in clip space, of one colour.
TexturedQuad stripQuad(int i, int n, sg::sgColor4B colour) {
    // Clip space is 2 wide, so a strip is 2 / n. For i = 2 and n = 8 it runs from -0.5 to -0.25.
    const float left = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
    const float right = left + 2.0f / static_cast<float>(n);
    TexturedQuad quad{};
    quad.tl = {left, 1, 0, colour, 0, 0};
    quad.bl = {left, -1, 0, colour, 0, 1};
    quad.tr = {right, 1, 0, colour, 1, 0};
    quad.br = {right, -1, 0, colour, 1, 1};
    return quad;
}

// Changed quads reach the buffer alone (a range) or with a fresh store; either way every quad the
// buffer holds stays current, also one changed while a smaller draw left it out.
TEST_F(TextureAtlas, UploadsKeepEveryHeldQuadCurrent) {
    // White texels let the vertex colour through unchanged, so a strip's colour tells which
    // version of its quad was drawn.
    const std::vector<std::uint8_t> white(4 * 4, 255);
    auto* plain = new sg::SGTexture2D();
    ASSERT_TRUE(plain->initWithData(white.data(), sg::kTexturePixelFormatRGBA8888, 2, 2, sg::SGSize(2, 2)));
    auto* atlas = new SGTextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(plain, 8));
    // The atlas holds its own reference and is now the only owner; the texture goes when the atlas
    // is released.
    plain->release();
    sg::SGGLProgram* program =
        sg::SGShaderCache::sharedShaderCache()->programForKey(sg::BuiltinShaderKey::PositionTextureColor);
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformsForBuiltins();
    sg::blendFunc(GL_ONE, GL_ZERO);

    const sg::sgColor4B red{255, 0, 0, 255};
    const sg::sgColor4B green{0, 255, 0, 255};
    const sg::sgColor4B blue{0, 0, 255, 255};
    for (int i = 0; i < 8; ++i) {
        const TexturedQuad quad = stripQuad(i, 8, red);
        atlas->updateQuad(&quad, static_cast<std::uint32_t>(i));
    }
    const int strip = kxtest::GLTestContext::kWidth / 8;
    // Strips below drawn are red unless listed green or blue; the others are black.
    auto expectStrips = [&](const std::vector<int>& greens, const std::vector<int>& blues, int drawn = 8) {
        for (int i = 0; i < 8; ++i) {
            const bool isGreen = std::find(greens.begin(), greens.end(), i) != greens.end();
            const bool isBlue = std::find(blues.begin(), blues.end(), i) != blues.end();
            const bool isRed = i < drawn && !isGreen && !isBlue;
            // Samples the middle of each strip, where rounding at the edges cannot reach.
            expectPixel(i * strip + strip / 2, 10, isRed ? 255 : 0, isGreen ? 255 : 0, isBlue ? 255 : 0);
        }
    };
    clearScreen();
    // The first draw sends all eight quads, which gives the later changes something to be compared
    // with.
    atlas->drawQuads();
    expectStrips({}, {});

    // One quad of eight: only its range is sent.
    const TexturedQuad second = stripQuad(2, 8, green);
    atlas->updateQuad(&second, 2);
    clearScreen();
    atlas->drawQuads();
    EXPECT_FALSE(atlas->isDirty());
    expectStrips({2}, {});

    // Changed past a smaller draw, then drawn whole without another change.
    const TexturedQuad last = stripQuad(7, 8, blue);
    // Quad 7 changes while the buffer already holds it. The draw of four leaves it out, so the
    // atlas must either send it anyway or remember that it is stale.
    atlas->updateQuad(&last, 7);
    clearScreen();
    atlas->drawNumberOfQuads(4);
    expectStrips({2}, {}, 4);
    clearScreen();
    // Nothing was edited since the smaller draw. A red strip 7 here would mean that draw had
    // dropped the pending change.
    atlas->drawQuads();
    expectStrips({2}, {7});

    // Most quads changed: a fresh store of them all.
    for (int i = 0; i < 6; ++i) {
        const TexturedQuad quad = stripQuad(i, 8, blue);
        atlas->updateQuad(&quad, static_cast<std::uint32_t>(i));
    }
    clearScreen();
    atlas->drawQuads();
    // Strip 2 turns from green to blue, strip 7 keeps its earlier blue, and strip 6 is the only
    // one still red from the start.
    expectStrips({}, {0, 1, 2, 3, 4, 5, 7});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    atlas->release();
}

// Finds no function under any name, so loading with it leaves every extension absent.
void* noExtensions(const char* /*name*/) { return nullptr; }

TEST_F(TextureAtlas, DrawsWithoutVertexArraysOrBufferMapping) {
    // Must come before the atlas is made, because set-up decides there and then whether to create
    // a vertex array object.
    sg::SGGLExtensions::load(noExtensions);
    ASSERT_FALSE(sg::SGGLExtensions::hasVertexArrayObject());
    ASSERT_FALSE(sg::SGGLExtensions::hasMapBuffer());
    drawPNGThroughAtlas();
    // The extension table is shared, so it is reset for later tests, after the helper has released
    // the atlas built without it.
    sg::SGGLExtensions::reset();
}

}  // namespace
