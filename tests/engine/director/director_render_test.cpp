/*
 * Runs whole director frames into a small offscreen window and reads single pixels back to check
 * colour, blending, cascading, update timing and projection. Each test gives a new view its frame
 * size, hands it to the shared director, builds a scene, starts it with runWithScene() and then
 * steps it by calling mainLoop() once per frame. The pixel checks go through pixelAt() and near(),
 * which allows for rounding in the blend.
 */
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "tests/engine/ColouredTestLayer.h"
#include "tests/engine/GLTestContext.h"

using kxtest::ColouredTestLayer;
using sg::SGDirector;
using sg::SGPoint;
using sg::SGSize;
using sg::sgColor3B;

namespace {

struct Rgb {
    int r;
    int g;
    int b;
};

// Coordinates count from the bottom left, as in GL, so a small y is low in the window.
Rgb pixelAt(int x, int y) {
    const std::vector<std::uint8_t> pixel = sg::SGGLContext::readPixels(x, y, 1, 1);
    if (pixel.size() < 4) {
        return {-1, -1, -1};
    }
    return {pixel[0], pixel[1], pixel[2]};
}

::testing::AssertionResult near(const Rgb& actual, const Rgb& expected) {
    // Both differences are tested instead of an absolute value: 127 against 128 passes, 126
    // against 128 does not.
    auto close = [](int a, int b) { return a - b <= 1 && b - a <= 1; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ") +-1";
}

// Turns blue at its second per-frame update.
class BlinkingLayer : public ColouredTestLayer {
public:
    void update(float) override {
        // Counts first, then compares, so the colour changes during the second call and is in
        // place when that frame is drawn.
        if (++updates == 2) {
            setColor(sgColor3B{0, 0, 255});
        }
    }
    int updates = 0;
};

class DirectorRenderTest : public kxtest::GLTestContext {};

// A 64 x 48 window: red background, a half-transparent layer bottom right that turns from green to
// blue, and top left a yellow layer under a grey parent that cascades its colour.
TEST_F(DirectorRenderTest, MainLoopDrawsColouredLayers) {
    SGDirector* director = SGDirector::sharedDirector();
    auto* view = new sg::SGEGLView();
    view->setFrameSize(kWidth, kHeight);
    director->setOpenGLView(view);
    ASSERT_TRUE(director->getWinSize().equals(SGSize(kWidth, kHeight)));
    ASSERT_EQ(director->getProjection(), SGDirector::kProjection3D);

    sg::SGScene* scene = sg::SGScene::create();
    scene->addChild(ColouredTestLayer::create({255, 0, 0}, 255, SGSize(kWidth, kHeight)));

    auto* blinking = new BlinkingLayer();
    blinking->init();
    blinking->setColor({0, 255, 0});
    blinking->setOpacity(128);
    blinking->setContentSize(SGSize(32, 24));
    blinking->setPosition(SGPoint(32, 0));
    blinking->scheduleUpdate();
    scene->addChild(blinking);
    // Gives up the reference from new. The test goes on reading through this pointer, which relies
    // on the scene keeping the layer alive.
    blinking->release();

    ColouredTestLayer* grey = ColouredTestLayer::create({128, 128, 128}, 255, SGSize(0, 0), SGPoint(0, 24));
    grey->setCascadeColorEnabled(true);
    scene->addChild(grey);
    ColouredTestLayer* yellow = ColouredTestLayer::create({255, 255, 0}, 255, SGSize(32, 24));
    yellow->setCascadeColorEnabled(true);
    grey->addChild(yellow);
    // Set while the layer already has its grey parent: 255 * 128 / 255 leaves 128 in red and
    // green.
    yellow->setColor({255, 255, 0});

    director->runWithScene(scene);

    director->mainLoop();
    // The four probes are the centres of the 32 x 24 quarters of the window.
    EXPECT_TRUE(near(pixelAt(16, 12), {255, 0, 0}));
    // Opacity 128 of 255 gives green 128 and leaves 255 * 127 / 255 = 127 of the red.
    EXPECT_TRUE(near(pixelAt(48, 12), {127, 128, 0})) << "green at 128 over red";
    EXPECT_TRUE(near(pixelAt(16, 36), {128, 128, 0})) << "yellow under the grey cascade";
    EXPECT_TRUE(near(pixelAt(48, 36), {255, 0, 0}));
    EXPECT_EQ(blinking->updates, 0) << "the scene entered after the first frame's updates";

    // The second frame brings the first update, so the layer is still green; the third brings the
    // second update and the blue.
    director->mainLoop();
    EXPECT_TRUE(near(pixelAt(48, 12), {127, 128, 0}));
    director->mainLoop();
    EXPECT_EQ(blinking->updates, 2);
    EXPECT_TRUE(near(pixelAt(48, 12), {127, 0, 128})) << "blue at 128 over red from the third frame";
    EXPECT_TRUE(near(pixelAt(16, 36), {128, 128, 0}));

    // Paused: drawing goes on, the layer no longer updates.
    director->pause();
    director->mainLoop();
    EXPECT_EQ(blinking->updates, 2);
    EXPECT_TRUE(near(pixelAt(48, 12), {127, 0, 128}));
}

TEST_F(DirectorRenderTest, OrthographicProjectionPlacesLayersByPoints) {
    SGDirector* director = SGDirector::sharedDirector();
    auto* view = new sg::SGEGLView();
    view->setFrameSize(kWidth, kHeight);
    director->setOpenGLView(view);
    director->setProjection(SGDirector::kProjection2D);

    sg::SGScene* scene = sg::SGScene::create();
    scene->addChild(ColouredTestLayer::create({0, 0, 255}, 255, SGSize(10, 10), SGPoint(5, 5)));
    director->runWithScene(scene);
    director->mainLoop();
    // A 10 point layer at 5 covers pixels 5 to 14 on each axis; the probes at 4 and 15 lie just
    // outside.
    EXPECT_TRUE(near(pixelAt(5, 5), {0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(14, 14), {0, 0, 255}));
    EXPECT_TRUE(near(pixelAt(4, 5), {0, 0, 0}));
    EXPECT_TRUE(near(pixelAt(15, 14), {0, 0, 0}));
}

} // namespace
