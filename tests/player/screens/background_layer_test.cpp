#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeSize.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelObjectBackground.h"
#include "engine/base/SGArray.h"
#include "engine/nodes/SGParallaxScrollNode.h"
#include "engine/nodes/SGScene.h"
#include "engine/sprites/SGSprite.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPObjectBackgroundLayer.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "tests/engine/PixelProbe.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/player/objects/ObjectModels.h"
#include "tests/player/screens/FieldDriver.h"
#include "tests/support/StdoutCapture.h"

using kxtest::PixelProbe;
using objects_test::set;
using screens_test::FieldDriver;

namespace {

const sg::sgColor4B kRed{255, 0, 0, 255};
const sg::sgColor4B kBlue{0, 0, 255, 255};

// Caches a 16 x 8 frame for the sprite, red on its left half and blue on its right half, and gives
// the sprite model that source size.
void cacheStripeFrame(KXModelSprite& sprite)
{
    sg::SGTexture2D* texture =
        kxtest::makeTexture(16, 8, [](int x, int) { return x < 8 ? kRed : kBlue; });
    kxtest::cacheWholeFrame(sprite.frameName(), texture, 16, 8);
    set<KXAttributeSize>(sprite, "SourceSize", sg::SGSize(16, 8));
}

std::shared_ptr<KXModelSpriteContainer> stripeContainer()
{
    auto container = KXModelController::shared()->createModel<KXModelSpriteContainer>();
    auto sprite = KXModelController::shared()->createModel<KXModelSprite>();
    container->addChild(sprite, true);
    cacheStripeFrame(*sprite);
    return container;
}

class BackgroundLayerTest : public kxtest::SpriteGLTestContext {
protected:
    void SetUp() override
    {
        KXModelController::shared()->clear();
        kxtest::SpriteGLTestContext::SetUp();
        set<KXAttributeSize>(*KXModelGeneralSettings::shared(), "Design Size", sg::SGSize(kWidth, kHeight));
        stripes = stripeContainer();
    }
    void TearDown() override
    {
        KXPGameplaySettings::shared()->setCurrentGameSpeed(0.0f);
        sg::SGSpriteFrameCache::purgeSharedSpriteFrameCache();
        KXModelController::shared()->clear();
    }

    std::shared_ptr<KXModelObjectBackground> background(sg::SGPoint position, float speed, float tilingOffset,
                                                        float rotation = 0.0f, sg::SGPoint scale = {1, 1})
    {
        auto model = KXModelController::shared()->createModel<KXModelObjectBackground>();
        static_cast<KXAttributeSprite*>(model->attribute("Image"))->setSpriteContainer(stripes, true);
        set<KXAttributePoint>(*model, "Position", position);
        set<KXAttributeFloat>(*model, "Speed", speed);
        set<KXAttributeFloat>(*model, "Tiling Offset", tilingOffset);
        set<KXAttributeFloat>(*model, "Rotation", rotation);
        set<KXAttributePoint>(*model, "Scale", scale);
        return model;
    }

    static unsigned tileCount(const KXPObjectBackgroundLayer& layer)
    {
        return layer.parallax() ? layer.parallax()->getChildrenCount() : 0u;
    }

    // A pixel of the strip: red, blue or (at a tile's sub-pixel edge) a blend of the two.
    static bool stripe(const PixelProbe::Rgba& p) { return p.g < 40 && p.r + p.b > 230; }
    static bool reddish(const PixelProbe::Rgba& p) { return stripe(p) && p.r > p.b; }
    static bool bluish(const PixelProbe::Rgba& p) { return stripe(p) && p.b >= p.r; }

    // The x of every red-to-blue step along the row (the right half of a tile begins there).
    static std::vector<int> stripeEdges(int y)
    {
        std::vector<int> edges;
        for (int x = 1; x < kWidth; ++x) {
            if (reddish(PixelProbe::at(x - 1, y)) && bluish(PixelProbe::at(x, y))) {
                edges.push_back(x);
            }
        }
        return edges;
    }

    // Every pixel of the row belongs to the strip: it covers the screen without a gap.
    static ::testing::AssertionResult covered(int y)
    {
        for (int x = 0; x < kWidth; ++x) {
            const PixelProbe::Rgba p = PixelProbe::at(x, y);
            if (!stripe(p)) {
                return ::testing::AssertionFailure() << "gap at (" << x << ", " << y << "): (" << p.r << ", " << p.g
                                                     << ", " << p.b << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The stripe edges of the row sit where a strip shifted by the amount puts them (16 apart, the
    // first at 8 unshifted), within a pixel.
    static ::testing::AssertionResult edgesShiftedBy(int y, float shift)
    {
        const std::vector<int> edges = stripeEdges(y);
        if (edges.size() < 3) {
            return ::testing::AssertionFailure() << "only " << edges.size() << " stripe edges on row " << y;
        }
        for (int edge : edges) {
            const float expected = std::fmod(std::fmod(8.0f - shift, 16.0f) + 16.0f, 16.0f);
            float off = std::fmod(std::fabs(static_cast<float>(edge) - expected), 16.0f);
            off = std::min(off, 16.0f - off);
            if (off > 1.01f) {
                return ::testing::AssertionFailure() << "edge at " << edge << " on row " << y << ", expected "
                                                     << expected << " modulo 16 (shift " << shift << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::shared_ptr<KXModelSpriteContainer> stripes;
};

TEST_F(BackgroundLayerTest, StripCoversTheDesignWidthPlusThreeTilesFromItsStartPoint)
{
    // Inside the design rectangle: 32 to either edge; the strip is 64 + 3 x 16 long and starts one
    // tile left of the left edge. "Tiling Offset" 1 adds a point per tile to the count and makes the
    // padding 0, so the tiles join seamlessly.
    auto model = background(sg::SGPoint(32, 24), 0.0f, 1.0f);
    KXPObjectBackgroundLayer* layer = KXPObjectBackgroundLayer::create(model);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getType(), KXPObjectTypeBackground);
    EXPECT_FLOAT_EQ(layer->edgeDistance(-1), 32.0f);
    EXPECT_FLOAT_EQ(layer->edgeDistance(1), 32.0f);
    EXPECT_FLOAT_EQ(layer->origin().x, -16.0f);
    EXPECT_FLOAT_EQ(layer->origin().y, 24.0f);
    EXPECT_TRUE(layer->getPosition().equals(layer->origin()));
    EXPECT_EQ(tileCount(*layer), 7u) << "lengths 0, 17, ..., 102 are at most 112";

    // Left of the rectangle the left probe crosses nothing and the right one meets the left edge.
    KXPObjectBackgroundLayer* outside = KXPObjectBackgroundLayer::create(background(sg::SGPoint(-20, 24), 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(outside->edgeDistance(-1), 0.0f);
    EXPECT_FLOAT_EQ(outside->edgeDistance(1), 20.0f);

    // Turned by 90 degrees the probes leave through the bottom and the top; with "Fixed Rotation" the
    // tiles are turned back upright.
    auto turnedModel = background(sg::SGPoint(32, 24), 0.0f, 0.0f, 90.0f);
    set<KXAttributeBool>(*turnedModel, "Fixed Rotation", true);
    KXPObjectBackgroundLayer* turned = KXPObjectBackgroundLayer::create(turnedModel);
    EXPECT_NEAR(turned->edgeDistance(-1), 24.0f, 1e-3);
    EXPECT_NEAR(turned->edgeDistance(1), 24.0f, 1e-3);
    EXPECT_FLOAT_EQ(turned->getRotation(), 90.0f);
    ASSERT_GT(tileCount(*turned), 0u);
    EXPECT_FLOAT_EQ(static_cast<sg::SGNode*>(turned->parallax()->getChildren()->objectAtIndex(0))->getRotation(), -90.0f);

    // Without an image the layer stays empty but still resets.
    auto bare = KXModelController::shared()->createModel<KXModelObjectBackground>();
    KXPObjectBackgroundLayer* empty = KXPObjectBackgroundLayer::create(bare);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    empty->update(FieldDriver::kStep);
    empty->scroll(3.0f, FieldDriver::kStep);
    EXPECT_EQ(KXPObjectBackgroundLayer::create(nullptr), nullptr);
}

TEST_F(BackgroundLayerTest, TilingStopsOnceATileAddsNoLength)
{
    // An offset at or below minus the scaled tile width used to keep the summed length from growing.
    struct Case {
        float tilingOffset;
        sg::SGPoint scale;
    };
    for (const Case& c : {Case{-16.0f, {1, 1}}, Case{-40.0f, {1, 1}}, Case{-32.0f, {2, 1}}, Case{-1e9f, {1, 1}}}) {
        KXPObjectBackgroundLayer* layer = KXPObjectBackgroundLayer::create(
            background(sg::SGPoint(32, 24), 1.0f, c.tilingOffset, 0.0f, c.scale));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(tileCount(*layer), 1u) << "offset " << c.tilingOffset << " scale " << c.scale.x;
    }
    // Just above the limit the strip still fills up, tile by tile.
    EXPECT_EQ(tileCount(*KXPObjectBackgroundLayer::create(background(sg::SGPoint(32, 24), 1.0f, -15.0f))), 113u);
}

// The strip lays tiles one step (scaled width plus offset) apart along its 64 + 3 x 16 x scale
// points; a step below a sixteenth of a point, or one that would need over 65,536 tiles, is refused
// with one log line and a single tile, however close to the tile's width the offset comes.
TEST_F(BackgroundLayerTest, TheStripHoldsNoMoreTilesThanItsLengthOverItsStep)
{
    struct Case {
        float tilingOffset;
        sg::SGPoint scale;
        unsigned tiles;
        bool refused;
    };
    const Case cases[] = {
        {-15.5f, {1, 1}, 225u, false},              // step 0.5 along 112
        {-15.9375f, {1, 1}, 1793u, false},          // a sixteenth of a point: the smallest step taken
        {0.0f, {1.0f / 64.0f, 1}, 260u, false},     // quarter-point tiles along 64.75
        {-15.96875f, {1, 1}, 1u, true},             // a 32nd of a point
        {-15.999f, {1, 1}, 1u, true},               // a thousandth of a point
        {0.0f, {1e-6f, 1}, 1u, true},               // a tiny scale
        {-15999999.0f, {1e6f, 1}, 1u, true},        // a one-point step along 48 million points
    };
    for (const Case& c : cases) {
        kxtest::StdoutCapture capture;
        KXPObjectBackgroundLayer* layer = KXPObjectBackgroundLayer::create(
            background(sg::SGPoint(32, 24), 1.0f, c.tilingOffset, 0.0f, c.scale));
        ASSERT_NE(layer, nullptr);
        layer->update(FieldDriver::kStep);
        const std::string log = capture.finish();
        EXPECT_EQ(tileCount(*layer), c.tiles) << "offset " << c.tilingOffset << " scale " << c.scale.x;
        const std::size_t lines = std::count(log.begin(), log.end(), '\n');
        if (c.refused) {
            EXPECT_EQ(lines, 1u) << log;
            EXPECT_NE(log.find("[KXPObjectBackgroundLayer] background "), std::string::npos) << log;
            EXPECT_NE(log.find("is too small; no tile after the first"), std::string::npos) << log;
        } else {
            EXPECT_EQ(lines, 0u) << log;
        }
    }
}

TEST_F(BackgroundLayerTest, TilesScrollInParallaxWhileTheLayerStaysOnScreen)
{
    KXPGameplaySettings* gameplay = KXPGameplaySettings::shared();
    gameplay->setGameplayAngleDirection(0.0f);
    gameplay->setCurrentGameSpeed(3.0f);

    sg::SGScene* scene = sg::SGScene::create();
    KXPGameFieldCamera* camera = KXPGameFieldCamera::create();
    scene->addChild(camera);
    FieldDriver* driver = FieldDriver::create(camera);
    scene->addChild(driver);
    // Bottom band: "Speed" 1.25, so the camera's 3 points per frame scroll it by 2 points per frame
    // and its own drift adds 1.25 points per second. Top band: "Speed" 0, it never moves.
    auto fastModel = background(sg::SGPoint(32, 12), 1.25f, 1.0f);
    auto stillModel = background(sg::SGPoint(32, 36), 0.0f, 1.0f);
    KXPObjectBackgroundLayer* fast = KXPObjectBackgroundLayer::create(fastModel);
    KXPObjectBackgroundLayer* still = KXPObjectBackgroundLayer::create(stillModel);
    camera->addChild(fast, -10);
    camera->addChild(still, -10);
    driver->layers = {fast, still};

    // A white marker on the field itself, carried away by the camera.
    sg::SGSprite* marker = sg::SGSprite::createWithTexture(
        kxtest::makeTexture(4, 4, [](int, int) { return sg::sgColor4B{255, 255, 255, 255}; }));
    marker->setPosition(sg::SGPoint(50, 24));
    camera->addChild(marker, 0);

    director->runWithScene(scene);
    director->mainLoop();
    ASSERT_EQ(driver->frames, 0) << "the scene enters after the first frame's updates";
    EXPECT_TRUE(edgesShiftedBy(12, 0.0f));
    EXPECT_TRUE(edgesShiftedBy(36, 0.0f));
    EXPECT_TRUE(PixelProbe::is(50, 24, 255, 255, 255));

    for (int frame = 0; frame < 5; ++frame) {
        director->mainLoop();
    }
    ASSERT_EQ(driver->frames, 5);
    const auto shiftAfter = [](int frames) { return frames * (2.0f + 1.25f / 60.0f); };
    EXPECT_TRUE(edgesShiftedBy(12, shiftAfter(5)));
    EXPECT_TRUE(edgesShiftedBy(36, 0.0f)) << "a layer of speed 0 stays put";
    EXPECT_TRUE(PixelProbe::is(35, 24, 255, 255, 255)) << "the field moved 15 points to the left";
    EXPECT_TRUE(PixelProbe::blank(50, 24));
    EXPECT_FLOAT_EQ(fast->getPosition().x + camera->getPosition().x, fast->origin().x)
        << "the layer stays in place on the screen";

    // Long scrolling wraps the tiles: both bands stay covered edge to edge.
    for (int frame = 0; frame < 115; ++frame) {
        director->mainLoop();
    }
    ASSERT_EQ(driver->frames, 120);
    EXPECT_TRUE(covered(12));
    EXPECT_TRUE(covered(36));
    EXPECT_TRUE(edgesShiftedBy(12, shiftAfter(120)));
    EXPECT_TRUE(edgesShiftedBy(36, 0.0f));

    // A reset puts the layer back at its start; the tiles keep their places in the strip.
    const sg::SGPoint tile = static_cast<sg::SGNode*>(fast->parallax()->getChildren()->objectAtIndex(0))->getPosition();
    fast->reset();
    EXPECT_TRUE(fast->getPosition().equals(fast->origin()));
    EXPECT_TRUE(static_cast<sg::SGNode*>(fast->parallax()->getChildren()->objectAtIndex(0))->getPosition().equals(tile));
}

} // namespace
