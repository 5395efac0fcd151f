/*
 * Checks the pixel format table, the row alignment rule, the conversion of 8-bit pixels to smaller
 * formats and the memory layout of a textured quad. All of it is plain computation: GL supplies
 * constants to compare with, and no context is opened. The conversion cases share one pattern, in
 * which a true result means the output buffer holds new pixels and a false one means the source
 * can be uploaded unchanged.
 */
#include <GLES2/gl2.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/textures/TexturePixelConversion.h"
#include "engine/textures/TexturePixelFormat.h"
#include "engine/gl/TexturedQuad.h"

namespace {

using namespace sg;

TEST(TexturePixelFormat, TableGivesBitsFormatAndType) {
    struct Row {
        TexturePixelFormat format;
        std::uint32_t bits;
        GLenum glFormat;
        GLenum glType;
    };
    const Row rows[] = {
        {kTexturePixelFormatRGBA8888, 32, GL_RGBA, GL_UNSIGNED_BYTE},
        {kTexturePixelFormatRGB888, 24, GL_RGB, GL_UNSIGNED_BYTE},
        {kTexturePixelFormatRGB565, 16, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {kTexturePixelFormatA8, 8, GL_ALPHA, GL_UNSIGNED_BYTE},
        {kTexturePixelFormatI8, 8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
        {kTexturePixelFormatAI88, 16, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {kTexturePixelFormatRGBA4444, 16, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {kTexturePixelFormatRGB5A1, 16, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
        {kTexturePixelFormatPVRTC4, 4, 0, 0},
        {kTexturePixelFormatPVRTC2, 2, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(bitsPerPixelForFormat(row.format), row.bits);
        EXPECT_EQ(glFormatForPixelFormat(row.format), row.glFormat);
        EXPECT_EQ(glTypeForPixelFormat(row.format), row.glType);
        // The PVRTC rows hold 0 for both GL values because a compressed upload takes no pixel
        // type, so a zero format also marks a format as not raw.
        EXPECT_EQ(isRawPixelFormat(row.format), row.glFormat != 0);
    }
    // 10 and -1 lie outside the formats, one on each side, so the lookup has to check both ends.
    // The answer is all ones, which cannot be mistaken for a real bit count.
    EXPECT_EQ(bitsPerPixelForFormat(static_cast<TexturePixelFormat>(10)), 0xFFFFFFFFu);
    EXPECT_EQ(bitsPerPixelForFormat(static_cast<TexturePixelFormat>(-1)), 0xFFFFFFFFu);
    EXPECT_FALSE(isRawPixelFormat(static_cast<TexturePixelFormat>(10)));
}

// The alignment is the largest of 8, 4, 2 and 1 that divides the row's byte length: 3 RGBA8888
// pixels make 12 bytes, which 4 divides but 8 does not. A larger value would make GL expect
// padding that tightly packed rows lack.
TEST(TexturePixelFormat, UnpackAlignmentFollowsRowLength) {
    struct Row {
        TexturePixelFormat format;
        std::uint32_t width;
        GLint alignment;
    };
    const Row rows[] = {
        {kTexturePixelFormatRGBA8888, 3, 4},  // 12 bytes
        {kTexturePixelFormatRGB888, 3, 1},    // 9 bytes
        {kTexturePixelFormatRGB565, 2, 4},    // 4 bytes
        {kTexturePixelFormatRGBA8888, 2, 8},  // 8 bytes
        {kTexturePixelFormatRGB888, 2, 2},    // 6 bytes
        {kTexturePixelFormatA8, 1, 1},
        {kTexturePixelFormatAI88, 1, 2},
        {kTexturePixelFormatRGBA4444, 4, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.format << " x " << row.width);
        EXPECT_EQ(unpackAlignmentForFormat(row.format, row.width), row.alignment);
    }
}

std::uint16_t firstWord(const std::vector<std::uint8_t>& bytes) {
    std::uint16_t word = 0;
    // Copying avoids reading a byte buffer through a 16-bit pointer. The word is in the machine's
    // byte order, and the buffer must hold at least two bytes.
    std::memcpy(&word, bytes.data(), sizeof(word));
    return word;
}

TEST(TexturePixelConversion, SixteenBitFormatsKeepTheHighBits) {
    const std::uint8_t pixel[4] = {255, 128, 0, 255};
    std::vector<std::uint8_t> out;

    ASSERT_TRUE(convertImagePixels(pixel, 1, true, kTexturePixelFormatRGB565, &out));
    ASSERT_EQ(out.size(), 2u);
    const std::uint16_t rgb565 = firstWord(out);
    EXPECT_EQ(rgb565 >> 11, 31);
    // The low bits are dropped without rounding. Green 128 becomes 128 >> 2 = 32 in six bits, and
    // further down 128 >> 4 = 8 in four bits and 128 >> 3 = 16 in five.
    EXPECT_EQ((rgb565 >> 5) & 0x3F, 32);
    EXPECT_EQ(rgb565 & 0x1F, 0);

    ASSERT_TRUE(convertImagePixels(pixel, 1, true, kTexturePixelFormatRGBA4444, &out));
    const std::uint16_t rgba4444 = firstWord(out);
    EXPECT_EQ(rgba4444 >> 12, 15);
    EXPECT_EQ((rgba4444 >> 8) & 0xF, 8);
    EXPECT_EQ((rgba4444 >> 4) & 0xF, 0);
    EXPECT_EQ(rgba4444 & 0xF, 15);

    ASSERT_TRUE(convertImagePixels(pixel, 1, true, kTexturePixelFormatRGB5A1, &out));
    const std::uint16_t rgb5a1 = firstWord(out);
    EXPECT_EQ(rgb5a1 >> 11, 31);
    EXPECT_EQ((rgb5a1 >> 6) & 0x1F, 16);
    EXPECT_EQ((rgb5a1 >> 1) & 0x1F, 0);
    EXPECT_EQ(rgb5a1 & 1, 1);
}

TEST(TexturePixelConversion, ByteFormatsAndPassThrough) {
    const std::uint8_t rgba[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    std::vector<std::uint8_t> out;

    ASSERT_TRUE(convertImagePixels(rgba, 2, true, kTexturePixelFormatA8, &out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{40, 80}));

    // The buffer still holds the A8 result, so an exact match also shows that a conversion
    // replaces the old contents and does not append.
    ASSERT_TRUE(convertImagePixels(rgba, 2, true, kTexturePixelFormatRGB888, &out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{10, 20, 30, 50, 60, 70}));

    // Three bytes per pixel without alpha.
    const std::uint8_t rgb[6] = {255, 255, 255, 0, 4, 8};
    ASSERT_TRUE(convertImagePixels(rgb, 2, false, kTexturePixelFormatRGB565, &out));
    ASSERT_EQ(out.size(), 4u);
    std::uint16_t words[2];
    std::memcpy(words, out.data(), sizeof(words));
    EXPECT_EQ(words[0], 0xFFFF);
    // Green 4 >> 2 and blue 8 >> 3 are both 1, the smallest step of each channel, which gives
    // 0x0021.
    EXPECT_EQ(words[1], packRGB565(0, 4, 8));

    // Everything else is uploaded as stored.
    out.assign(3, 7);
    EXPECT_FALSE(convertImagePixels(rgba, 2, true, kTexturePixelFormatRGBA8888, &out));
    EXPECT_FALSE(convertImagePixels(rgb, 2, false, kTexturePixelFormatRGB888, &out));
    EXPECT_FALSE(convertImagePixels(rgba, 2, true, kTexturePixelFormatI8, &out));
    EXPECT_FALSE(convertImagePixels(rgba, 2, true, kTexturePixelFormatAI88, &out));
    // The three sevens act as a marker: a call that returns false must leave the buffer untouched.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{7, 7, 7}));
}

// Vertex attributes are addressed by byte offset, so moving a member would spoil drawing without a
// compile error. Colour starts after 12 bytes and takes 4, the texture coordinates start at 16,
// and a vertex ends at 24, hence the corners at 24, 48 and 72.
TEST(TexturedQuad, LayoutMatchesTheVertexBuffer) {
    EXPECT_EQ(offsetof(QuadVertex, x), 0u);
    EXPECT_EQ(offsetof(QuadVertex, color), 12u);
    EXPECT_EQ(offsetof(QuadVertex, u), 16u);
    EXPECT_EQ(offsetof(TexturedQuad, bl), 24u);
    EXPECT_EQ(offsetof(TexturedQuad, tr), 48u);
    EXPECT_EQ(offsetof(TexturedQuad, br), 72u);
}

}  // namespace
