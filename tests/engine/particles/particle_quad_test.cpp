/*
 * Runs the quad particle system on a GL context and checks its index array, quad vertices, texture
 * coordinates, blend choice and finally the pixels it draws. PlacedQuadSystem puts particles
 * straight into the particle array, so no random value takes part; refreshWithoutTime or the
 * director's main loop then turns them into quads, which the tests read back through getQuads.
 * Textures handed to a system are either released by the test right after setTexture or
 * autoreleased, so the system must hold its own reference to them.
 */
#include <cstdint>
#include <vector>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "engine/director/SGConfiguration.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/textures/SGImage.h"
#include "engine/particles/SGParticleSystemQuad.h"
#include "engine/nodes/SGScene.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/platform/SGPNGWriter.h"
#include "tests/engine/GLTestContext.h"
#include "tests/engine/PixelProbe.h"
#include "tests/support/TempDir.h"

using kxtest::PixelProbe;
using sg::Particle;
using sg::SGParticleSystemQuad;
using sg::SGPoint;
using sg::SGSize;
using sg::SGTexture2D;
using sg::TexturedQuad;

namespace {

// A quad system whose particles the tests place directly (grouped, no emission).
class PlacedQuadSystem : public SGParticleSystemQuad {
public:
    // The result is autoreleased, so a test doesn't release it. EXPECT is used because ASSERT
    // can't appear in a function that returns a value. Grouped positions keep the system's own
    // position out of the quad, so the corners follow from the particle alone.
    static PlacedQuadSystem* create(unsigned int capacity) {
        auto* system = new PlacedQuadSystem();
        EXPECT_TRUE(system->initWithCapacity(capacity));
        system->setPositionType(sg::kParticlePositionTypeGrouped);
        system->autorelease();
        return system;
    }
    // Takes the next free slot, so the calls must not outnumber the allocated particles. Assigning
    // a fresh Particle first keeps anything left in the slot from moving or recolouring the new
    // one.
    Particle& place(SGPoint position, float size, sg::sgColor4F color, float rotation = 0.0f) {
        Particle& p = m_particles[m_particleCount++];
        p = Particle{};
        p.position = position;
        p.size = size;
        p.color = color;
        p.rotation = rotation;
        // Long enough that the few frames run by the director test can't end the particle.
        p.timeToLive = 1000.0f;
        return p;
    }
    unsigned int allocated() const { return m_allocatedParticles; }
};

// A 2 x 2 white texture uploaded from raw pixels (colours not premultiplied).
SGTexture2D* whiteTexture() {
    // Sixteen bytes of 255 make opaque white, so a drawn pixel shows the particle's own colour.
    const std::vector<std::uint8_t> pixels(2 * 2 * 4, 255);
    auto* texture = new SGTexture2D();
    texture->initWithData(pixels.data(), sg::kTexturePixelFormatRGBA8888, 2, 2, SGSize(2, 2));
    texture->autorelease();
    return texture;
}

class ParticleQuad : public kxtest::GLTestContext {};

TEST_F(ParticleQuad, CreateFillsIndicesAndCapsTheTotal) {
    SGParticleSystemQuad* system = SGParticleSystemQuad::create();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 150u);
    EXPECT_NE(system->getShaderProgram(), nullptr);
    const GLushort* idx = system->getIndices();
    const std::vector<GLushort> firstTwo(idx, idx + 12);
    // Quad n uses vertices 4n to 4n + 3 as two triangles that share the edge between its second
    // and third vertices: 0, 1, 2 with 3, 2, 1, then the same pattern raised by 4.
    EXPECT_EQ(firstTwo, (std::vector<GLushort>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5}));

    system->setTotalParticles(100000);
    ASSERT_EQ(system->getTotalParticles(), 16384u);
    // The array is fetched again after the change of total, because growth may move it. The last
    // quad starts at vertex 16383 x 4 = 65532 and ends at 65535, the largest GLushort; one more
    // particle would wrap around.
    const GLushort* last = system->getIndices() + (16384 - 1) * 6;
    EXPECT_EQ(last[3], 65535) << "the last vertex still fits 16 bits";
    EXPECT_EQ(last[0], 65532);
}

TEST_F(ParticleQuad, QuadCornersColoursAndRotation) {
    PlacedQuadSystem* system = PlacedQuadSystem::create(4);
    system->place(SGPoint(10, 20), 4.0f, {1.0f, 0.5f, 0.25f, 0.5f});
    system->place(SGPoint(10, 20), 4.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 90.0f);
    system->refreshWithoutTime();
    ASSERT_EQ(system->getParticleIndex(), 2u);

    const TexturedQuad& q = system->getQuads()[0];
    // The position is the centre: size 4 reaches 2 to each side, so x runs from 8 to 12 and y from
    // 18 to 22.
    EXPECT_FLOAT_EQ(q.bl.x, 8.0f);
    EXPECT_FLOAT_EQ(q.bl.y, 18.0f);
    EXPECT_FLOAT_EQ(q.tr.x, 12.0f);
    EXPECT_FLOAT_EQ(q.tr.y, 22.0f);
    EXPECT_FLOAT_EQ(q.tl.x, 8.0f);
    EXPECT_FLOAT_EQ(q.tl.y, 22.0f);
    EXPECT_EQ(q.br.color.r, 255);
    // Colours are cut off, not rounded: 0.5 x 255 = 127.5 becomes 127, and 0.25 x 255 = 63.75
    // becomes 63.
    EXPECT_EQ(q.br.color.g, 127);
    EXPECT_EQ(q.br.color.b, 63);
    EXPECT_EQ(q.br.color.a, 127);

    // 90 degrees clockwise: the bottom-left corner goes to the top left.
    const TexturedQuad& r = system->getQuads()[1];
    // The corner offset (-2, -2) turns into (-2, 2), which gives (8, 22). The tolerance allows for
    // a float cosine of 90 degrees that isn't exactly 0.
    EXPECT_NEAR(r.bl.x, 8.0f, 1e-4f);
    EXPECT_NEAR(r.bl.y, 22.0f, 1e-4f);
    EXPECT_NEAR(r.tr.x, 12.0f, 1e-4f);
    EXPECT_NEAR(r.tr.y, 18.0f, 1e-4f);

    // With this flag, alpha scales the colour channels before they are cut off, while alpha itself
    // stays: green is 0.5 x 0.5 x 255 = 63.75, so 63. The second refresh writes the quads again
    // under the new setting.
    system->setOpacityModifyRGB(true);
    system->refreshWithoutTime();
    EXPECT_EQ(system->getQuads()[0].tl.color.r, 127);
    EXPECT_EQ(system->getQuads()[0].tl.color.g, 63);
    EXPECT_EQ(system->getQuads()[0].tl.color.b, 31);
    EXPECT_EQ(system->getQuads()[0].tl.color.a, 127);
}

TEST_F(ParticleQuad, TextureAdjustsBlendingAndCoordinates) {
    // Raw pixels: not premultiplied, so straight-alpha blending.
    PlacedQuadSystem* plain = PlacedQuadSystem::create(3);
    auto* texture = new SGTexture2D();
    // Null data is enough because only sizes matter here. The content covers 4 of 8 columns and 2
    // of 4 rows, so both coordinates end at 0.5.
    ASSERT_TRUE(texture->initWithData(nullptr, sg::kTexturePixelFormatRGBA8888, 8, 4, SGSize(4, 2)));
    plain->setTexture(texture);
    texture->release();
    EXPECT_EQ(plain->getBlendFunc().src, static_cast<unsigned int>(GL_SRC_ALPHA));
    EXPECT_EQ(plain->getBlendFunc().dst, static_cast<unsigned int>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(plain->isOpacityModifyRGB());
    // No particle has been placed, yet each quad of the capacity already has its coordinates.
    for (unsigned int i = 0; i < 3; ++i) {
        const TexturedQuad& q = plain->getQuads()[i];
        EXPECT_FLOAT_EQ(q.tl.u, 0.0f);
        EXPECT_FLOAT_EQ(q.tl.v, 0.0f);
        EXPECT_FLOAT_EQ(q.br.u, 0.5f);
        EXPECT_FLOAT_EQ(q.br.v, 0.5f);
    }
    // Turning additive blending off picks the factors from the texture again, so the source factor
    // stays GL_SRC_ALPHA for these straight-alpha pixels.
    plain->setBlendAdditive(false);
    EXPECT_EQ(plain->getBlendFunc().src, static_cast<unsigned int>(GL_SRC_ALPHA));

    // Growth keeps the texture coordinates of the current texture.
    plain->setTotalParticles(6);
    EXPECT_EQ(plain->allocated(), 6u);
    EXPECT_FLOAT_EQ(plain->getQuads()[5].br.u, 0.5f);
    EXPECT_FLOAT_EQ(plain->getQuads()[5].bl.v, 0.5f);
    plain->setTexture(nullptr);
    EXPECT_EQ(plain->getTexture(), nullptr);

    // A decoded picture with alpha is premultiplied: the default blending stays.
    sg::SGConfiguration::sharedConfiguration()->gatherGLInfo();
    kxtest::TempDir dir;
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 128);
    ASSERT_TRUE(sg::SGPNGWriter::writeRGBA(dir.file("p.png"), pixels.data(), 4, 4, false));
    auto* image = new sg::SGImage();
    ASSERT_TRUE(image->initWithImageFile(dir.file("p.png").c_str()));
    // The blend checks below depend on this, so the test stops here if the decoder left the
    // colours unmultiplied.
    ASSERT_TRUE(image->isPremultipliedAlpha());
    auto* premultiplied = new SGTexture2D();
    ASSERT_TRUE(premultiplied->initWithImage(image));
    image->release();
    PlacedQuadSystem* system = PlacedQuadSystem::create(2);
    system->setTexture(premultiplied);
    premultiplied->release();
    // The colours already contain alpha; GL_SRC_ALPHA would multiply them by it a second time and
    // darken the edges.
    EXPECT_EQ(system->getBlendFunc().src, static_cast<unsigned int>(GL_ONE));
    EXPECT_EQ(system->getBlendFunc().dst, static_cast<unsigned int>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_TRUE(system->isOpacityModifyRGB());
}

TEST_F(ParticleQuad, LoweringTheTotalKeepsArraysAndResets) {
    PlacedQuadSystem* system = PlacedQuadSystem::create(10);
    system->place(SGPoint(0, 0), 1.0f, {1, 1, 1, 1});
    // Stopped first, so that being active after the change of total proves a reset took place.
    system->stopSystem();
    const TexturedQuad* quads = system->getQuads();
    system->setTotalParticles(4);
    EXPECT_EQ(system->getQuads(), quads);
    EXPECT_EQ(system->getTotalParticles(), 4u);
    EXPECT_EQ(system->allocated(), 10u);
    EXPECT_TRUE(system->isActive());
    // A pass without elapsed time is enough to clear the particle that the reset ended.
    system->refreshWithoutTime();
    EXPECT_EQ(system->getParticleCount(), 0u);

    // A texture set while the total is low also reaches the quads above it.
    auto* texture = new SGTexture2D();
    ASSERT_TRUE(texture->initWithData(nullptr, sg::kTexturePixelFormatRGBA8888, 4, 4, SGSize(2, 4)));
    system->setTexture(texture);
    texture->release();
    system->setTotalParticles(10);
    EXPECT_EQ(system->getQuads(), quads);
    // Content of 2 x 4 in a 4 x 4 texture gives a right edge of 0.5 and a bottom edge of 1. Quad 9
    // lay above the total of 4 when the texture was set.
    EXPECT_FLOAT_EQ(system->getQuads()[9].tr.u, 0.5f);
    EXPECT_FLOAT_EQ(system->getQuads()[9].br.v, 1.0f);
}

// Two particles on a black 64 x 48 window through the director's frame loop.
TEST_F(ParticleQuad, DirectorDrawsParticles) {
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    auto* view = new sg::SGEGLView();
    view->setFrameSize(kWidth, kHeight);
    director->setOpenGLView(view);
    director->setProjection(sg::SGDirector::kProjection2D);

    sg::SGScene* scene = sg::SGScene::create();
    PlacedQuadSystem* system = PlacedQuadSystem::create(8);
    system->setTexture(whiteTexture());
    system->place(SGPoint(16, 16), 10.0f, {1, 0, 0, 1});
    system->place(SGPoint(48, 32), 8.0f, {0, 1, 0, 1}, 45.0f);
    scene->addChild(system);
    director->runWithScene(scene);
    for (int i = 0; i < 3; ++i) {
        director->mainLoop();
    }
    EXPECT_EQ(system->getParticleIndex(), 2u);
    EXPECT_TRUE(PixelProbe::is(16, 16, 255, 0, 0));
    // Size 10 around (16, 16) covers 11 to 21 on both axes, so (12, 12) is inside near a corner
    // and (23, 16) below is outside.
    EXPECT_TRUE(PixelProbe::is(12, 12, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::is(48, 32, 0, 255, 0));
    // Unturned, the square would end at y = 36; turned by 45 degrees its corner reaches 32 + 4 x
    // 1.414, about 37.7, and so covers this pixel.
    EXPECT_TRUE(PixelProbe::is(48, 36, 0, 255, 0)) << "the turned square reaches its corner upwards";
    EXPECT_TRUE(PixelProbe::blank(32, 40));
    EXPECT_TRUE(PixelProbe::blank(23, 16));

    system->setVisible(false);
    director->mainLoop();
    EXPECT_TRUE(PixelProbe::blank(16, 16));
}

}  // namespace
