#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/sprites/SGSprite.h"
#include "tests/engine/PixelProbe.h"
#include "tests/engine/SpriteTestTextures.h"

using kxtest::PixelProbe;

namespace {

// A 1136 x 640 design under the 3D projection, fitted by keeping the long side that the window's shape
// allows; behind it a 16 x 8640 blue picture stretched to 17136 x 8640 points about the design's
// centre, as a sky backdrop is: far larger than the design area, reaching well beyond the view.
struct Shape {
    int width;
    int height;
    bool covered;  // the picture covers the whole window, not only a band through its middle
};

TEST(ViewShapeRenderTest, PictureReachingBeyondTheViewDrawsAtExtremeShapes) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const Shape shapes[] = {
        {1136, 640, true},
        {225, 1000, true},   // visible height 5049 points: clip coordinates of 65,000 before
        {100, 1000, false},  // visible height 11,360 points, taller than the picture
        {16, 4000, false},   // visible height 284,000 points: eye coordinates of 142,000
        {4000, 16, false},   // visible width 160,000 points
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height);
        auto context = sg::SGGLContext::create(shape.width, shape.height, true);
        ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
        sg::SGDirector* director = sg::SGDirector::sharedDirector();
        auto* view = new sg::SGEGLView();
        view->setFrameSize(static_cast<float>(shape.width), static_cast<float>(shape.height));
        director->setOpenGLView(view);
        const bool tall = shape.width * 640 < shape.height * 1136;
        view->setDesignResolutionSize(1136, 640, tall ? sg::kScreenFitFixedWidth : sg::kScreenFitFixedHeight);
        ASSERT_EQ(director->getProjection(), sg::SGDirector::kProjection3D);

        sg::SGScene* scene = sg::SGScene::create();
        sg::SGSprite* sky = sg::SGSprite::createWithTexture(
            kxtest::makeTexture(16, 8640, [](int, int) { return sg::sgColor4B{0, 0, 255, 255}; }));
        sky->setPosition(sg::SGPoint(568, 320));
        sky->setScaleX(1071);
        scene->addChild(sky);
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        director->mainLoop();
        director->mainLoop();

        const int right = shape.width - 1;
        const int top = shape.height - 1;
        EXPECT_TRUE(PixelProbe::is(shape.width / 2, shape.height / 2, 0, 0, 255));
        if (shape.covered) {
            EXPECT_TRUE(PixelProbe::is(0, 0, 0, 0, 255));
            EXPECT_TRUE(PixelProbe::is(right, top, 0, 0, 255));
        } else if (tall) {
            EXPECT_TRUE(PixelProbe::is(0, shape.height / 2, 0, 0, 255));
            EXPECT_TRUE(PixelProbe::is(right, shape.height / 2, 0, 0, 255));
            EXPECT_TRUE(PixelProbe::is(shape.width / 2, top, 0, 0, 0)) << "above the picture";
        } else {
            EXPECT_TRUE(PixelProbe::is(shape.width / 2, 0, 0, 0, 255));
            EXPECT_TRUE(PixelProbe::is(shape.width / 2, top, 0, 0, 255));
            EXPECT_TRUE(PixelProbe::is(0, shape.height / 2, 0, 0, 0)) << "left of the picture";
        }
    }
}

} // namespace
