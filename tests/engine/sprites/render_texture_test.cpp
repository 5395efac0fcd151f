#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include <gtest/gtest.h>

#include "engine/director/DrawCallCounter.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/director/SGConfiguration.h"
#include "engine/director/SGDirector.h"
#include "engine/gl/SGDrawingPrimitives.h"
#include "engine/director/SGEGLView.h"
#include "engine/sprites/SGRenderTexture.h"
#include "engine/sprites/SGSprite.h"
#include "engine/textures/SGTexture2D.h"
#include "tests/engine/GLTestContext.h"
#include "tests/engine/PixelProbe.h"

using kxtest::PixelProbe;
using sg::SGDirector;
using sg::SGPoint;
using sg::SGRenderTexture;
using sg::SGSize;

namespace {

GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

::testing::AssertionResult sameMatrix(const sg::Mat4& a, const sg::Mat4& b) {
    if (std::memcmp(a.mat, b.mat, sizeof(a.mat)) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "matrices differ";
}

// A 64 x 48 window shown through the director with the 2D projection, cleared to black.
class RenderTextureTest : public kxtest::GLTestContext {
protected:
    void SetUp() override {
        kxtest::GLTestContext::SetUp();
        director = SGDirector::sharedDirector();
        auto* view = new sg::SGEGLView();
        view->setFrameSize(kWidth, kHeight);
        director->setOpenGLView(view);
        director->setProjection(SGDirector::kProjection2D);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    SGDirector* director = nullptr;
};

TEST_F(RenderTextureTest, DrawingBetweenBeginAndEndLandsInTheTextureAtWindowCoordinates) {
    struct Case {
        int width;
        int height;
    };
    for (const Case c : {Case{32, 32}, Case{128, 96}}) {
        SCOPED_TRACE(c.width);
        SGRenderTexture* target = SGRenderTexture::create(c.width, c.height);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(target->getSprite()->getTexture()->getPixelsWide(), static_cast<unsigned>(c.width));
        ASSERT_EQ(target->getSprite()->getTexture()->getPixelsHigh(), static_cast<unsigned>(c.height));

        sg::Mat4 projection;
        sg::Mat4 modelview;
        sg::matrixStackGet(sg::MatrixModeProjection, &projection);
        sg::matrixStackGet(sg::MatrixModeModelview, &modelview);
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);

        target->beginWithClear(0.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_NE(integer(GL_FRAMEBUFFER_BINDING), 0);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);
        sg::drawSolidRect(SGPoint(4, 4), SGPoint(12, 12), sg::sgColor4F{1.0f, 0.0f, 0.0f, 1.0f});
        EXPECT_TRUE(PixelProbe::is(8, 8, 255, 0, 0));
        EXPECT_TRUE(PixelProbe::is(2, 2, 0, 0, 255));
        EXPECT_TRUE(PixelProbe::is(16, 16, 0, 0, 255));
        EXPECT_TRUE(PixelProbe::is(c.width - 1, c.height - 1, 0, 0, 255));
        target->end();

        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], kWidth);
        EXPECT_EQ(viewport[3], kHeight);
        sg::Mat4 after;
        sg::matrixStackGet(sg::MatrixModeProjection, &after);
        EXPECT_TRUE(sameMatrix(after, projection));
        sg::matrixStackGet(sg::MatrixModeModelview, &after);
        EXPECT_TRUE(sameMatrix(after, modelview));
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ(clear[0], 0.25f) << "the clear colour is kept";
        EXPECT_EQ(clear[2], 0.75f);
        EXPECT_TRUE(PixelProbe::is(8, 8, 0, 0, 0)) << "the window is untouched";
    }
}

TEST_F(RenderTextureTest, NestedRenderTexturesReturnToTheOuterOne) {
    SGRenderTexture* outer = SGRenderTexture::create(32, 32);
    SGRenderTexture* inner = SGRenderTexture::create(32, 32);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    outer->beginWithClear(0.0f, 1.0f, 0.0f, 1.0f);
    const GLint outerFramebuffer = integer(GL_FRAMEBUFFER_BINDING);
    inner->beginWithClear(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NE(integer(GL_FRAMEBUFFER_BINDING), outerFramebuffer);
    inner->end();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), outerFramebuffer);
    EXPECT_TRUE(PixelProbe::is(8, 8, 0, 255, 0)) << "the outer texture is not cleared by the inner one";
    outer->end();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
}

TEST_F(RenderTextureTest, SpriteShowsTheDrawingUprightOnScreen) {
    SGRenderTexture* target = SGRenderTexture::create(32, 32);
    ASSERT_NE(target, nullptr);
    sg::SGSprite* sprite = target->getSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getScaleY(), -1.0f);
    EXPECT_EQ(sprite->getScaleX(), 1.0f);
    EXPECT_EQ(sprite->getBlendFunc().src, static_cast<unsigned>(GL_ONE));
    EXPECT_EQ(sprite->getBlendFunc().dst, static_cast<unsigned>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(sprite->getParent(), target);

    // Blue texture with a red top-left quadrant, drawn in window coordinates.
    target->beginWithClear(0.0f, 0.0f, 1.0f, 1.0f);
    sg::drawSolidRect(SGPoint(0, 16), SGPoint(16, 32), sg::sgColor4F{1.0f, 0.0f, 0.0f, 1.0f});
    target->end();

    // The sprite is centred on the node: the texture covers (16, 8) to (48, 40) on screen.
    target->setPosition(SGPoint(32, 24));
    sg::drawCallCounter = 0;
    target->visit();
    EXPECT_EQ(sg::drawCallCounter, 1u) << "the sprite is drawn once though it is also a child";
    EXPECT_TRUE(PixelProbe::is(18, 38, 255, 0, 0)) << "top left stays top left";
    EXPECT_TRUE(PixelProbe::is(30, 26, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::is(18, 10, 0, 0, 255));
    EXPECT_TRUE(PixelProbe::is(30, 22, 0, 0, 255));
    EXPECT_TRUE(PixelProbe::is(46, 38, 0, 0, 255));
    EXPECT_TRUE(PixelProbe::is(14, 24, 0, 0, 0));
    EXPECT_TRUE(PixelProbe::is(32, 42, 0, 0, 0));

    glClear(GL_COLOR_BUFFER_BIT);
    target->setVisible(false);
    target->visit();
    EXPECT_TRUE(PixelProbe::is(18, 38, 0, 0, 0)) << "an invisible render texture shows nothing";
}

TEST_F(RenderTextureTest, DepthBufferIsAttachedWhenAsked) {
    auto* target = new SGRenderTexture();
    ASSERT_TRUE(target->initWithSize(16, 16, sg::kTexturePixelFormatRGBA8888, GL_DEPTH_COMPONENT16));
    target->beginRendering();
    GLint type = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_RENDERBUFFER);
    target->end();
    EXPECT_EQ(integer(GL_RENDERBUFFER_BINDING), 0);
    target->release();

    if (!sg::SGConfiguration::sharedConfiguration()->hasGLExtension("GL_OES_packed_depth_stencil")) {
        GTEST_SKIP() << "no packed depth-stencil format";
    }
    target = new SGRenderTexture();
    ASSERT_TRUE(target->initWithSize(16, 16, sg::kTexturePixelFormatRGBA8888, GL_DEPTH24_STENCIL8_OES));
    target->beginRendering();
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    EXPECT_EQ(type, GL_RENDERBUFFER);
    target->end();
    target->release();
}

// A framebuffer that cannot be drawn into fails to create instead of drawing into nothing.
TEST_F(RenderTextureTest, UnusableSizesAndFormatsFailToCreate) {
    EXPECT_EQ(SGRenderTexture::create(0, 10), nullptr);
    EXPECT_EQ(SGRenderTexture::create(10, -4), nullptr);
    const int tooBig = integer(GL_MAX_TEXTURE_SIZE) + 1;
    EXPECT_EQ(SGRenderTexture::create(tooBig, 4), nullptr);

    struct Case {
        const char* name;
        sg::TexturePixelFormat format;
        GLuint depthStencil;
    };
    const Case cases[] = {
        {"compressed format, no pixels", sg::kTexturePixelFormatPVRTC4, 0},
        {"colour format as depth buffer", sg::kTexturePixelFormatRGBA8888, GL_RGBA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* target = new SGRenderTexture();
        EXPECT_FALSE(target->initWithSize(16, 16, c.format, c.depthStencil));
        EXPECT_EQ(target->getSprite(), nullptr);
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
        // Begin and end on a failed render texture change nothing.
        target->beginRendering();
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
        target->end();
        target->release();
        while (glGetError() != GL_NO_ERROR) {
        }
    }
}

// Without a view the GL information is not gathered, so no non-power-of-two support is known.
TEST(RenderTextureWithoutView, TextureSizeIsRoundedUpToPowersOfTwo) {
    // Earlier cases of this process showed a view: their gathered information goes first.
    sg::SGConfiguration::purgeSharedConfiguration();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto context = sg::SGGLContext::create(kxtest::GLTestContext::kWidth, kxtest::GLTestContext::kHeight, true);
    ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
    ASSERT_FALSE(sg::SGConfiguration::sharedConfiguration()->supportsNPOT());

    SGRenderTexture* target = SGRenderTexture::create(100, 50);
    ASSERT_NE(target, nullptr);
    sg::SGTexture2D* texture = target->getSprite()->getTexture();
    EXPECT_EQ(texture->getPixelsWide(), 128u);
    EXPECT_EQ(texture->getPixelsHigh(), 64u);
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(SGSize(100, 50)));
    EXPECT_FLOAT_EQ(texture->getMaxS(), 100.0f / 128.0f);

    target->beginWithClear(1.0f, 1.0f, 0.0f, 1.0f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 128);
    EXPECT_EQ(viewport[3], 64);
    EXPECT_TRUE(PixelProbe::is(127, 63, 255, 255, 0));
    target->end();
}

}  // namespace
