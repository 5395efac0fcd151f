/*
 * Checks labels whose glyphs are equal cells of one texture, on a real GL context. A character's
 * cell is its code minus that of the start character, and each character becomes one quad in the
 * label's texture atlas. The tests follow this from grid and texture coordinates to drawn pixels,
 * and also cover opacity on premultiplied textures, the director's three statistics labels and
 * text longer than an atlas can hold. The label and texture pointers used here are borrowed, so
 * the tests do not release them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director/DrawCallCounter.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/textures/SGImage.h"
#include "engine/labels/SGLabelAtlas.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/textures/SGTextureAtlas.h"
#include "engine/textures/SGTextureCache.h"
#include "engine/platform/SGPNGWriter.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/engine/SpriteTestTextures.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

using sg::SGLabelAtlas;
using sg::SGPoint;

namespace {

class LabelAtlasTest : public kxtest::SpriteGLTestContext {
protected:
    // A texture decoded from a PNG with alpha, so its colours are premultiplied.
    sg::SGTexture2D* premultipliedTexture(int width, int height) {
        // Each byte is 200, alpha included, so the picture is translucent and really takes the
        // path for images with alpha. The cast makes the product a size_t from the first factor
        // on.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 200);
        const std::string path = dir.file("p.png");
        // The detour through a file is needed because decoding the PNG is what premultiplies the
        // colours. Pixels handed straight to a texture would skip that step.
        EXPECT_TRUE(sg::SGPNGWriter::writeRGBA(path, pixels.data(), width, height, false));
        auto* image = new sg::SGImage();
        EXPECT_TRUE(image->initWithImageFile(path.c_str()));
        auto* texture = new sg::SGTexture2D();
        EXPECT_TRUE(texture->initWithImage(image));
        // The image is needed only while the texture is initialised, so its creation reference is
        // dropped here.
        image->release();
        // The caller gets a borrowed pointer that lives until the pool is drained, unless a label
        // retains it.
        texture->autorelease();
        return texture;
    }

    kxtest::TempDir dir;
};

} // namespace

TEST_F(LabelAtlasTest, GridAndQuadsFollowTheStartCharacter) {
    // 120 by 32 pixels cut into cells of 12 by 32 give ten items in a single row.
    sg::SGTexture2D* texture = kxtest::makeTexture(120, 32, [](int, int) { return sg::sgColor4B{255, 255, 255, 255}; });
    SGLabelAtlas* label = SGLabelAtlas::create("1", texture, 12, 32, '.');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getItemsPerRow(), 10);
    EXPECT_EQ(label->getItemsPerColumn(), 1);
    EXPECT_EQ(label->getQuadsToDraw(), 1);
    EXPECT_TRUE(label->getContentSize().equals(sg::SGSize(12, 32)));
    // '1' - '.' = 3: the fourth item.
    const sg::TexturedQuad& q = label->getTextureAtlas()->getQuads()[0];
    // Item 3 starts at 3 * 12 = 36 pixels and ends at 48, which gives 0.3 and 0.4 of the texture
    // width. With one row, v runs over the full height, 0 at the top and 1 at the bottom.
    EXPECT_FLOAT_EQ(q.tl.u, 36 / 120.0f);
    EXPECT_FLOAT_EQ(q.tr.u, 48 / 120.0f);
    EXPECT_FLOAT_EQ(q.tl.v, 0.0f);
    EXPECT_FLOAT_EQ(q.bl.v, 1.0f);
    // Positions are in the label's own space: the first cell spans from (0, 0) to (12, 32),
    // whichever item it shows.
    EXPECT_FLOAT_EQ(q.tr.x, 12.0f);
    EXPECT_FLOAT_EQ(q.tr.y, 32.0f);
    // This texture is not premultiplied, so opacity stays out of the colour. The next test shows
    // the opposite for a decoded PNG.
    EXPECT_FALSE(label->isOpacityModifyRGB());

    // A longer text grows the atlas; item 0 is the start character itself.
    label->setString("..1..1.");
    EXPECT_EQ(label->getQuadsToDraw(), 7);
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 7u);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 7u);
    // The seventh character is '.', the start character, so its u begins at 0. Its left edge is at
    // 6 * 12 = 72.
    EXPECT_FLOAT_EQ(label->getTextureAtlas()->getQuads()[6].tl.u, 0.0f);
    EXPECT_FLOAT_EQ(label->getTextureAtlas()->getQuads()[6].bl.x, 72.0f);
    EXPECT_STREQ(label->getString(), "..1..1.");
}

TEST_F(LabelAtlasTest, PremultipliedTextureMultipliesOpacityIntoTheColour) {
    SGLabelAtlas* label = SGLabelAtlas::create("0", premultipliedTexture(24, 32), 12, 32, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isOpacityModifyRGB());
    // The texture's colours already contain alpha, so the source factor must be one. Multiplying
    // by alpha again would darken the edges of glyphs.
    EXPECT_EQ(label->getBlendFunc().src, static_cast<unsigned int>(GL_ONE));
    label->setOpacity(128);
    // White at opacity 128 gives 255 * 128 / 255 = 128 in each channel.
    EXPECT_EQ(label->getDisplayedColor().r, 128);
    EXPECT_EQ(label->getDisplayedColor().b, 128);
    EXPECT_EQ(label->getColor().r, 255) << "the colour as set";
    label->setOpacityModifyRGB(false);
    EXPECT_EQ(label->getColor().r, 255);
    // The opacity is still 128, but with the flag off it no longer reaches the colour channels.
    EXPECT_EQ(label->getDisplayedColor().r, 255);
}

TEST_F(LabelAtlasTest, StatisticsLabelsScaleWithTheDesignHeight) {
    const struct {
        float width;
        float height;
        // A design height of 1136 gives scale 1, and 640 gives 640 / 1136, about 0.563. The width
        // plays no part in these expectations.
        float scale;
    } cases[] = {{1136, 640, 640.0f / 1136.0f}, {640, 1136, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        sg::SGEGLView* view = director->getOpenGLView();
        view->setFrameSize(c.width, c.height);
        view->setDesignResolutionSize(c.width, c.height, sg::kScreenFitStretch);
        // Fetched after the resolution change, so that the labels carry the scale for this design
        // size.
        SGLabelAtlas* fps = director->getFPSLabel();
        SGLabelAtlas* spf = director->getSPFLabel();
        SGLabelAtlas* draws = director->getDrawsLabel();
        ASSERT_NE(fps, nullptr);
        ASSERT_NE(spf, nullptr);
        ASSERT_NE(draws, nullptr);
        EXPECT_STREQ(fps->getString(), "00.0");
        EXPECT_STREQ(spf->getString(), "0.000");
        EXPECT_STREQ(draws->getString(), "000");
        for (SGLabelAtlas* l : {fps, spf, draws}) {
            EXPECT_FLOAT_EQ(l->getScale(), c.scale);
            EXPECT_TRUE(l->isIgnoreContentScaleFactor());
            EXPECT_EQ(l->getItemWidth(), 12u);
            EXPECT_EQ(l->getItemHeight(), 32u);
        }
        const SGPoint o = director->getVisibleOrigin();
        EXPECT_TRUE(fps->getPosition().equals(o));
        // The labels are stacked 17 units apart before scaling. In the landscape case that is
        // about 9.6 units for the second and 19.2 for the third, measured from the visible origin.
        EXPECT_TRUE(spf->getPosition().equals(SGPoint(o.x, o.y + 17 * c.scale)));
        EXPECT_TRUE(draws->getPosition().equals(SGPoint(o.x, o.y + 34 * c.scale)));
        EXPECT_EQ(sg::SGTextureCache::sharedTextureCache()->textureForKey("sg_fps_images"), fps->getTexture());
        // The default pixel format is global state. A different value left behind here would
        // affect textures created later.
        EXPECT_EQ(sg::SGTexture2D::getDefaultPixelFormat(), sg::kTexturePixelFormatRGBA8888) << "format restored";
    }
}

TEST_F(LabelAtlasTest, StatisticsGlyphsDrawAndTheCounterResets) {
    // The test does not build this texture itself: it must already be in the cache once the
    // context is set up.
    sg::SGTexture2D* glyphs = sg::SGTextureCache::sharedTextureCache()->textureForKey("sg_fps_images");
    ASSERT_NE(glyphs, nullptr);
    // 144 / 12 = 12 cells, enough for the codes from '.' to '9', 46 to 57.
    EXPECT_EQ(glyphs->getPixelsWide(), 144u);
    EXPECT_EQ(glyphs->getPixelsHigh(), 32u);

    // "1." at the window's origin: the digit's stem is lit, the point sits low in the next cell.
    SGLabelAtlas* label = SGLabelAtlas::create("1.", glyphs, 12, 32, '.');
    ASSERT_NE(label, nullptr);
    // The counter is global and may hold earlier draws, so it is cleared right before the visit
    // being measured.
    sg::drawCallCounter = 0;
    label->visit();
    EXPECT_EQ(sg::drawCallCounter, 1u);
    auto lit = [](int x, int y) {
        const std::vector<std::uint8_t> p = sg::SGGLContext::readPixels(x, y, 1, 1);
        // The size is tested first, so a failed read yields false and does not index an empty
        // vector.
        return p.size() == 4 && p[0] > 250 && p[1] > 250 && p[2] > 250;
    };
    // Not simply the opposite of lit: a half-bright pixel fails both, and so does a failed read.
    auto dark = [](int x, int y) {
        const std::vector<std::uint8_t> p = sg::SGGLContext::readPixels(x, y, 1, 1);
        return p.size() == 4 && p[0] < 2 && p[1] < 2 && p[2] < 2;
    };
    EXPECT_TRUE(lit(5, 16));
    EXPECT_TRUE(lit(6, 10));
    EXPECT_TRUE(dark(1, 16));
    EXPECT_TRUE(dark(10, 16));
    // x = 16 is 4 pixels into the second cell, which starts at 12. The y values count upward, so
    // the point is lit at 8 and the cell is dark at 20.
    EXPECT_TRUE(lit(16, 8));
    EXPECT_TRUE(dark(16, 20));

    // Any value other than zero would do, as it makes the reset visible.
    sg::drawCallCounter = 7;
    director->drawStatistics();
    EXPECT_EQ(sg::drawCallCounter, 0u) << "reset even with the display off";
}

TEST_F(LabelAtlasTest, TextBeyondTheIndexRangeIsReportedAndCut) {
    sg::SGTexture2D* texture = kxtest::makeTexture(120, 32, [](int, int) { return sg::sgColor4B{255, 255, 255, 255}; });
    SGLabelAtlas* label = SGLabelAtlas::create("0", texture, 12, 32, '0');
    ASSERT_NE(label, nullptr);
    // The limit is 16384 quads, and with four vertices each that is 65536, as many as a 16-bit
    // index can address. A hundred more makes the 16484 in the expected message.
    const std::string text(sg::SGTextureAtlas::kMaxCapacity + 100, '1');
    // Capturing starts just before the call that reports and ends before the checks, so test
    // output is not swallowed.
    kxtest::StdoutCapture capture;
    label->setString(text.c_str());
    const std::string out = capture.finish();
    EXPECT_NE(out.find("[SGLabelAtlas] cannot grow the atlas to 16484 quads"), std::string::npos) << out;
    EXPECT_EQ(label->getQuadsToDraw(), static_cast<int>(sg::SGTextureAtlas::kMaxCapacity));
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), sg::SGTextureAtlas::kMaxCapacity);
    // Nothing is compared afterwards: the visit shows that a completely filled atlas can still be
    // drawn.
    label->visit();
}
