/*
 * Uploads raw data and images into OpenGL ES textures, then checks both the object's own figures
 * and what GL reports or reads back. The fixture supplies a current context and the gathered GL
 * limits that the size checks rely on. Small helpers query GL state and build raw images that the
 * caller must release. The default pixel format is shared by all textures, so it is restored after
 * each test.
 */
#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/director/SGConfiguration.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/textures/SGImage.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/textures/SGTexture2D.h"
#include "tests/engine/GLTestContext.h"
#include "tests/engine/PixelProbe.h"

namespace {

using sg::SGTexture2D;

class Texture2D : public kxtest::GLTestContext {
protected:
    void SetUp() override {
        kxtest::GLTestContext::SetUp();
        // Reading the limits calls GL, so the base set-up has to make the context first.
        sg::SGConfiguration::sharedConfiguration()->gatherGLInfo();
    }
    // Without this, a packed format chosen in one test would change the textures of the next.
    void TearDown() override { SGTexture2D::setDefaultPixelFormat(sg::kTexturePixelFormatRGBA8888); }
};

GLint unpackAlignment() {
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    return alignment;
}

// Leaves the queried texture bound, so a caller that depends on the earlier binding must bind
// again.
GLint texParameter(GLuint texture, GLenum name) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// The vector must hold at least width x height x 4 bytes. The caller owns the returned image and
// must release it.
sg::SGImage* rawImage(const std::vector<std::uint8_t>& rgba, int width, int height) {
    auto* image = new sg::SGImage();
    EXPECT_TRUE(image->initWithImageData(rgba.data(), static_cast<long>(rgba.size()), sg::kFmtRawData, width, height));
    return image;
}

TEST_F(Texture2D, RawUploadSetsAlignmentSizesAndProgram) {
    struct Row {
        sg::TexturePixelFormat format;
        std::uint32_t width;
        GLint alignment;
    };
    // The alignment is the largest of 8, 4, 2 and 1 that divides the bytes in a row. RGBA8888 at
    // width 3 has 12 bytes, giving 4; RGB888 at width 3 has 9, giving 1; RGBA4444 at width 4 has
    // 8, giving 8. A larger value would make GL expect padding that the rows lack.
    const Row rows[] = {
        {sg::kTexturePixelFormatRGBA8888, 3, 4},
        {sg::kTexturePixelFormatRGB888, 3, 1},
        {sg::kTexturePixelFormatRGB565, 2, 4},
        {sg::kTexturePixelFormatAI88, 1, 2},
        {sg::kTexturePixelFormatRGBA4444, 4, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        auto* texture = new SGTexture2D();
        // Null data reserves storage without pixels. The content size is smaller than the texture
        // height, so the used part is 3 / 4 = 0.75 down; across, it is 1.5 / width, which is 0.5
        // at width 3.
        ASSERT_TRUE(texture->initWithData(nullptr, row.format, row.width, 4, sg::SGSize(1.5f, 3.0f)));
        EXPECT_EQ(unpackAlignment(), row.alignment);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_NE(texture->getName(), 0u);
        EXPECT_EQ(texture->getPixelFormat(), row.format);
        EXPECT_FLOAT_EQ(texture->getMaxS(), 1.5f / static_cast<float>(row.width));
        EXPECT_FLOAT_EQ(texture->getMaxT(), 0.75f);
        EXPECT_FLOAT_EQ(texture->getContentSize().height, 3.0f);
        EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, 1.5f);
        EXPECT_FALSE(texture->hasPremultipliedAlpha());
        EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        // In OpenGL ES 2.0 a texture whose side is not a power of two, such as width 3, can be
        // sampled only with clamped edges and no mipmap filter.
        EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
        ASSERT_NE(texture->getShaderProgram(), nullptr);
        EXPECT_EQ(texture->getShaderProgram(),
                  sg::SGShaderCache::sharedShaderCache()->programForKey(sg::BuiltinShaderKey::PositionTexture));
        texture->release();
    }

    // Compressed and unknown formats make the name and sizes but upload nothing.
    for (int format : {8, 9, 12}) {
        auto* texture = new SGTexture2D();
        EXPECT_TRUE(texture->initWithData(nullptr, static_cast<sg::TexturePixelFormat>(format), 4, 4, sg::SGSize(4, 4)));
        EXPECT_NE(texture->getName(), 0u);
        EXPECT_EQ(texture->getPixelsWide(), 4u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        texture->release();
    }
}

TEST_F(Texture2D, ImagesUseTheDefaultFormatForAlpha) {
    // One opaque pixel and one at alpha 64 show what each format keeps. Raw images are not
    // premultiplied, so the full format must return these very bytes.
    const std::vector<std::uint8_t> rgba = {255, 128, 0, 255, 0, 0, 255, 64};
    sg::SGImage* image = rawImage(rgba, 2, 1);

    auto* plain = new SGTexture2D();
    ASSERT_TRUE(plain->initWithImage(image));
    EXPECT_EQ(plain->getPixelFormat(), sg::kTexturePixelFormatRGBA8888);
    EXPECT_FALSE(plain->hasPremultipliedAlpha());
    EXPECT_FLOAT_EQ(plain->getMaxS(), 1.0f);
    EXPECT_EQ(kxtest::PixelProbe::readTexture(plain->getName(), 2, 1), rgba);
    plain->release();

    SGTexture2D::setDefaultPixelFormat(sg::kTexturePixelFormatRGBA4444);
    EXPECT_EQ(SGTexture2D::getDefaultPixelFormat(), sg::kTexturePixelFormatRGBA4444);
    // Four bits keep 8 of the 128 and 4 of the 64, which read back as 136 and 68.
    auto* packed = new SGTexture2D();
    ASSERT_TRUE(packed->initWithImage(image));
    EXPECT_EQ(packed->getPixelFormat(), sg::kTexturePixelFormatRGBA4444);
    // Four bits per channel come back as n x 17.
    EXPECT_EQ(kxtest::PixelProbe::readTexture(packed->getName(), 2, 1), (std::vector<std::uint8_t>{255, 136, 0, 255, 0, 0, 255, 68}));
    packed->release();

    SGTexture2D::setDefaultPixelFormat(sg::kTexturePixelFormatRGB5A1);
    auto* oneBit = new SGTexture2D();
    ASSERT_TRUE(oneBit->initWithImage(image));
    // Five bits keep 16 of the 128, and 16 x 255 / 31 is about 131.6, hence the tolerance of 1.
    std::vector<std::uint8_t> texels = kxtest::PixelProbe::readTexture(oneBit->getName(), 2, 1);
    ASSERT_EQ(texels.size(), 8u);
    EXPECT_EQ(texels[0], 255);
    EXPECT_NEAR(texels[1], 132, 1);  // 16 of 31
    EXPECT_EQ(texels[3], 255);
    EXPECT_EQ(texels[7], 0);  // alpha 64 keeps no bit
    oneBit->release();
    image->release();
}

TEST_F(Texture2D, RefusesMissingAndOversizedImages) {
    auto* texture = new SGTexture2D();
    EXPECT_FALSE(texture->initWithImage(nullptr));
    auto* empty = new sg::SGImage();
    // An image that was never loaded is refused like a null one.
    EXPECT_FALSE(texture->initWithImage(empty));
    empty->release();

    const int maxSize = sg::SGConfiguration::sharedConfiguration()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);
    if (maxSize < 65535) {
        // One pixel over the limit is enough. Each image is long in one direction only, which
        // tests width and height separately and keeps the memory small: at a limit of 4096 the
        // wide one takes 4097 x 4 x 2 = 32776 bytes.
        const int width = maxSize + 1;
        sg::SGImage* wide = rawImage(std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 4 * 2), width, 2);
        EXPECT_FALSE(texture->initWithImage(wide));
        wide->release();
        sg::SGImage* tall = rawImage(std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 4), 1, width);
        EXPECT_FALSE(texture->initWithImage(tall));
        tall->release();
    }
    // The refusals come before a GL name is made, so none is left behind.
    EXPECT_EQ(texture->getName(), 0u);
    texture->release();
}

}  // namespace
