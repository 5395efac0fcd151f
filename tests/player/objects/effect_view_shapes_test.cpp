// The mirror and the trail in views of other shapes than the design (320 x 180 here): the fit
// policy widens or heightens the design and the projection moves the drawing by the design-origin
// offset; and under a shaken game layer (the layer above the world layer moved). One point is one
// pixel in every view, so a world point (x, y) shows at (x, y) + world layer + shake + offset.

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeColor.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/models/objects/KXModelObjectMirror.h"
#include "description/models/objects/KXModelObjectTrail.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/SGPNGWriter.h"
#include "engine/sprites/SGSprite.h"
#include "player/objects/KXPObjectAssetMirror.h"
#include "player/objects/KXPObjectAssetTrail.h"
#include "tests/engine/SpriteTestTextures.h"
#include "tests/player/objects/ObjectModels.h"
#include "tests/support/TempDir.h"

using objects_test::set;

namespace {

constexpr float kDesignWidth = 320.0f;
constexpr float kDesignHeight = 180.0f;

struct View {
    const char* name;
    int width;
    int height;
    sg::ScreenFitPolicy policy;
    sg::SGPoint shake;
};

void PrintTo(const View& view, std::ostream* out)
{
    *out << view.name;
}

// A pixel box, inclusive; empty while x1 < x0.
struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0; }
};

class EffectViewShapesTest : public ::testing::TestWithParam<View> {
protected:
    void SetUp() override
    {
        const View& view = GetParam();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = sg::SGGLContext::create(view.width, view.height, true);
        ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
        sg::SGDirector* director = sg::SGDirector::sharedDirector();
        auto* glView = new sg::SGEGLView();
        glView->setFrameSize(static_cast<float>(view.width), static_cast<float>(view.height));
        director->setOpenGLView(glView);
        glView->setDesignResolutionSize(kDesignWidth, kDesignHeight, view.policy);
        director->setProjection(sg::SGDirector::kProjection3D);
        offset = director->getDesignOriginOffset();

        KXModelController* store = KXModelController::shared();
        store->clear();
        std::filesystem::create_directories(dir.file("fx"));
        const std::vector<std::uint8_t> white(16 * 16 * 4, 255);
        ASSERT_TRUE(sg::SGPNGWriter::writeRGBA(dir.file("fx/trailMap.png"), white.data(), 16, 16, false));
        std::filesystem::create_directories(dir.file("shaders"));
        dir.write("shaders/WaterReflection.fsh",
                  "varying vec4 v_fragmentColor;\nvarying vec2 v_texCoord;\nuniform sampler2D SG_Texture0;\n"
                  "uniform vec4 u_shadeColor;\n"
                  "void main() { gl_FragColor = v_fragmentColor * texture2D(SG_Texture0, v_texCoord) * "
                  "u_shadeColor; }\n");
        store->setDataDirectory(dir.path());

        game = new sg::SGNode();
        game->setPosition(view.shake);
        world = new sg::SGNode();
        world->setPosition(kWorldAt);
        game->addChild(world);
        world->release();
    }
    void TearDown() override
    {
        if (game) {
            game->removeAllChildrenWithCleanup(true);
            game->release();
        }
        sg::SGPoolManager::sharedPoolManager()->pop();
        KXModelController::shared()->clear();
    }

    // The frame of a game scene: its mirrors capture it, then it is drawn.
    void frame(const std::vector<KXPObject*>& mirrors)
    {
        KXPObjectAssetMirror::captureMirrors(mirrors, nullptr, [this] { game->visit(); });
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        game->visit();
    }
    // The pixel of a point of the world layer.
    sg::SGPoint pixelOf(float x, float y) const
    {
        const sg::SGPoint shake = GetParam().shake;
        return sg::SGPoint(x + kWorldAt.x + shake.x + offset.x, y + kWorldAt.y + shake.y + offset.y);
    }
    // The box of the pixels that pass the test, over the whole frame.
    template <class Test>
    Box boxWhere(Test test) const
    {
        const int w = GetParam().width;
        const int h = GetParam().height;
        const std::vector<std::uint8_t> pixels = sg::SGGLContext::readPixels(0, 0, w, h);
        Box box;
        for (int y = 0; y < h && pixels.size() >= static_cast<std::size_t>(w * h * 4); ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = &pixels[static_cast<std::size_t>((y * w + x) * 4)];
                if (test(p[0], p[1], p[2])) {
                    box.x0 = std::min(box.x0, x);
                    box.y0 = std::min(box.y0, y);
                    box.x1 = std::max(box.x1, x);
                    box.y1 = std::max(box.y1, y);
                }
            }
        }
        return box;
    }

    const sg::SGPoint kWorldAt = sg::SGPoint(-40.0f, 10.0f);
    kxtest::TempDir dir;
    std::unique_ptr<sg::SGGLContext> context;
    sg::SGPoint offset;
    sg::SGNode* game = nullptr;
    sg::SGNode* world = nullptr;
};

// A white 20 x 20 block (world x 140..160, y 100..120) over a pond of 100 x 50 points at (160, 60)
// (y 35..85), tinted red: its copy lies straight below it, mirrored about the pond's top edge
// (y 50..70), in every view.
TEST_P(EffectViewShapesTest, MirrorCopyLiesUnderTheObjectMirroredAboutThePondsTopEdge)
{
    sg::SGSprite* block = sg::SGSprite::createWithTexture(
        kxtest::makeTexture(20, 20, [](int, int y) {
            // One half white, the other grey, so that the copy shows which way up it is.
            return y < 10 ? sg::sgColor4B{255, 255, 255, 255} : sg::sgColor4B{128, 128, 128, 255};
        }));
    block->setPosition(sg::SGPoint(150.0f, 110.0f));
    world->addChild(block);
    auto model = KXModelController::shared()->createModel<KXModelObjectMirror>();
    set<KXAttributePoint>(*model, "Scale", sg::SGPoint(1.0f, 0.5f));
    set<KXAttributeColor>(*model, "Color", sg::sgColor4F{255.0f, 0.0f, 0.0f, 255.0f});
    auto* pond = KXPObjectAssetMirror::create(model);
    pond->setPosition(sg::SGPoint(160.0f, 60.0f));
    world->addChild(pond);
    pond->setWorldLayer(world);

    frame({pond});
    ASSERT_TRUE(pond->isTinted());
    const Box seen = boxWhere([](int r, int g, int b) { return r > 100 && g > 100 && b > 100; });
    const Box copy = boxWhere([](int r, int g, int b) { return r > 100 && g < 40 && b < 40; });
    const Box seenWhite = boxWhere([](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
    const Box copyWhite = boxWhere([](int r, int g, int b) { return r > 200 && g < 40 && b < 40; });
    ASSERT_FALSE(seen.empty());
    ASSERT_FALSE(copy.empty()) << "no copy in the frame";
    const sg::SGPoint blockAt = pixelOf(140.0f, 100.0f);
    EXPECT_NEAR(seen.x0, blockAt.x, 1.0);
    EXPECT_NEAR(seen.y0, blockAt.y, 1.0);
    // The pond's top edge at world y 85.
    const float edge = pixelOf(0.0f, 85.0f).y;
    EXPECT_NEAR(copy.x0, seen.x0, 1.0) << "straight below the block";
    EXPECT_NEAR(copy.x1, seen.x1, 1.0);
    EXPECT_NEAR(copy.y1 + 1, 2.0f * edge - seen.y0, 1.0) << "mirrored about the edge";
    EXPECT_NEAR(copy.y0, 2.0f * edge - (seen.y1 + 1), 1.0);
    // Upside down: the white half lies as far from the edge below it as above it.
    ASSERT_FALSE(seenWhite.empty());
    ASSERT_FALSE(copyWhite.empty());
    EXPECT_NEAR(copyWhite.y1 + 1, 2.0f * edge - seenWhite.y0, 1.0) << "the copy is upside down";
    EXPECT_NEAR(copyWhite.y0, 2.0f * edge - (seenWhite.y1 + 1), 1.0);
}

// A trail moved 200 points to the right leaves its ribbon where it went, also under a shaken game
// layer: not moved by the shake a second time.
TEST_P(EffectViewShapesTest, TrailRibbonFollowsItsObject)
{
    auto model = KXModelController::shared()->createModel<KXModelObjectTrail>();
    set<KXAttributeFloat>(*model, "Length", 400.0f);
    set<KXAttributeFloat>(*model, "Speed", 0.0f);
    set<KXAttributeFloat>(*model, "Wave Height", 0.0f);
    set<KXAttributeFloat>(*model, "Start Width", 8.0f);
    set<KXAttributeFloat>(*model, "End Width", 8.0f);
    auto* trail = KXPObjectAssetTrail::create(model);
    trail->setPosition(sg::SGPoint(80.0f, 60.0f));
    world->addChild(trail);
    trail->setWorldLayer(world);
    trail->createPhysicsBody(nullptr, false);
    for (int i = 0; i <= 10; ++i) {
        trail->setPosition(sg::SGPoint(80.0f + 20.0f * i, 60.0f));
        trail->update(1.0f / 60);
    }
    frame({});
    const Box ribbon = boxWhere([](int r, int g, int b) { return r + g + b > 300; });
    ASSERT_FALSE(ribbon.empty());
    const sg::SGPoint tail = pixelOf(80.0f, 60.0f);
    const sg::SGPoint head = pixelOf(280.0f, 60.0f);
    EXPECT_NEAR(ribbon.x0, tail.x, 21.0);
    EXPECT_NEAR(ribbon.x1, head.x, 2.0);
    EXPECT_NEAR((ribbon.y0 + ribbon.y1) / 2.0, head.y, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Views, EffectViewShapesTest,
    ::testing::Values(View{"Design", 320, 180, sg::kScreenFitFixedHeight, sg::SGPoint(0.0f, 0.0f)},
                      // Fixed height: the design widened to 480, the offset (80, 0).
                      View{"Wide", 480, 180, sg::kScreenFitFixedHeight, sg::SGPoint(0.0f, 0.0f)},
                      // Fixed width: the design heightened to 280, the offset (0, 50).
                      View{"Tall", 320, 280, sg::kScreenFitFixedWidth, sg::SGPoint(0.0f, 0.0f)},
                      View{"WideShaken", 480, 180, sg::kScreenFitFixedHeight, sg::SGPoint(12.0f, 30.0f)}),
    [](const ::testing::TestParamInfo<View>& info) { return std::string(info.param.name); });

} // namespace
