// A second GL context in one process: the engine's process-wide caches (state cache, merger buffers,
// shader cache, texture cache) start over, and objects left from the first context never touch the
// objects the second one gives the same names.
#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/gl/QuadDrawMerger.h"
#include "engine/nodes/SGNode.h"
#include "engine/platform/SGGLContext.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteBatchNode.h"
#include "engine/textures/SGTexture2D.h"
#include "tests/engine/PixelProbe.h"
#include "tests/engine/SpriteTestTextures.h"

using kxtest::PixelProbe;
using sg::SGPoint;
using sg::SGRect;
using sg::SGSprite;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A context adopted by the director with the 2D projection, cleared to black.
std::unique_ptr<sg::SGGLContext> makeContext() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::unique_ptr<sg::SGGLContext> context = sg::SGGLContext::create(kWidth, kHeight, true);
    if (!context) {
        return context;
    }
    auto* view = new sg::SGEGLView();
    view->setFrameSize(kWidth, kHeight);
    sg::SGDirector::sharedDirector()->setOpenGLView(view);
    sg::SGDirector::sharedDirector()->setProjection(sg::SGDirector::kProjection2D);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return context;
}

// Two merged plain sprites (red and green quarters) and a batched blue one; visited once.
void drawScene(sg::SGTexture2D* quadrants) {
    auto* root = new sg::SGNode();
    root->init();
    root->autorelease();
    SGSprite* red = SGSprite::createWithTexture(quadrants, SGRect(0, 0, 8, 8));
    red->setPosition(SGPoint(10, 10));
    root->addChild(red);
    SGSprite* green = SGSprite::createWithTexture(quadrants, SGRect(8, 0, 8, 8));
    green->setPosition(SGPoint(20, 10));
    root->addChild(green);
    sg::SGSpriteBatchNode* batch = sg::SGSpriteBatchNode::createWithTexture(quadrants, 0);
    root->addChild(batch);
    SGSprite* blue = SGSprite::createWithTexture(quadrants, SGRect(0, 8, 8, 8));
    blue->setPosition(SGPoint(30, 10));
    batch->addChild(blue);
    root->visit();
}

void expectScene() {
    EXPECT_TRUE(PixelProbe::is(10, 10, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::is(20, 10, 0, 255, 0));
    EXPECT_TRUE(PixelProbe::is(30, 10, 0, 0, 255));
}

}  // namespace

TEST(GLContextChange, SecondContextDrawsMergedAndBatchedSpritesAgain) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<sg::SGGLContext> context = makeContext();
        ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
        sg::SGTexture2D* quadrants = kxtest::makeQuadrantTexture();
        drawScene(quadrants);
        EXPECT_FALSE(sg::QuadDrawMerger::shared().hasPending());
        expectScene();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST(GLContextChange, ObjectsOfAGoneContextLeaveTheNewContextsNamesAlone) {
    std::unique_ptr<sg::SGGLContext> first = makeContext();
    ASSERT_NE(first, nullptr) << sg::SGGLContext::lastError();
    sg::SGTexture2D* old = kxtest::makeQuadrantTexture();
    old->retain();
    const GLuint oldName = old->getName();
    first.reset();

    std::unique_ptr<sg::SGGLContext> second = makeContext();
    ASSERT_NE(second, nullptr) << sg::SGGLContext::lastError();
    sg::SGTexture2D* quadrants = kxtest::makeQuadrantTexture();
    // A fresh context hands out the same first names.
    EXPECT_EQ(quadrants->getName(), oldName);
    old->release();
    EXPECT_EQ(glIsTexture(quadrants->getName()), GL_TRUE) << "the old texture deleted the new one's name";
    drawScene(quadrants);
    expectScene();
}
