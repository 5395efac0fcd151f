/*
 * Answers size and GL upload questions about pixel formats from one constant table indexed by the
 * format's numeric value. The range checks come before the table reads, so a value cast from
 * outside the enum gets a fallback result. The alignment functions build on the same sizes to tell
 * GL how rows are spaced in memory.
 */
#include "engine/textures/TexturePixelFormat.h"

namespace sg {

namespace {

struct RawFormat {
    std::uint32_t bitsPerPixel;
    GLenum glFormat;
    GLenum glType;
};

// The row order must follow the enum values, since lookups index directly. The last two rows are
// the PVRTC formats, which have a bit size but no raw GL format or type.
constexpr RawFormat kFormats[] = {
    {32, GL_RGBA, GL_UNSIGNED_BYTE},
    {24, GL_RGB, GL_UNSIGNED_BYTE},
    {16, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {8, GL_ALPHA, GL_UNSIGNED_BYTE},
    {8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {16, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {16, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {16, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {4, 0, 0},
    {2, 0, 0},
};

constexpr std::int32_t kFormatCount = static_cast<std::int32_t>(sizeof(kFormats) / sizeof(kFormats[0]));

}  // namespace

std::uint32_t bitsPerPixelForFormat(TexturePixelFormat format) {
    // The enum's underlying type is signed, so negative values are possible and are tested too.
    if (format < 0 || format >= kFormatCount) {
        return ~static_cast<std::uint32_t>(0);
    }
    return kFormats[format].bitsPerPixel;
}

bool isRawPixelFormat(TexturePixelFormat format) {
    return format >= kTexturePixelFormatRGBA8888 && format <= kTexturePixelFormatRGB5A1;
}

GLenum glFormatForPixelFormat(TexturePixelFormat format) {
    return isRawPixelFormat(format) ? kFormats[format].glFormat : 0;
}

GLenum glTypeForPixelFormat(TexturePixelFormat format) {
    return isRawPixelFormat(format) ? kFormats[format].glType : 0;
}

// Tests the largest alignment first, so a row of 12 bytes gives 4 and one of 9 bytes gives 1. With
// 4 for the 9-byte row, GL would look for the next row at byte 12 and skew the image. A length of
// 0 gives 8.
GLint unpackAlignmentForRowLength(std::uint64_t rowBytes) {
    if (rowBytes % 8 == 0) {
        return 8;
    }
    if (rowBytes % 4 == 0) {
        return 4;
    }
    if (rowBytes % 2 == 0) {
        return 2;
    }
    return 1;
}

GLint unpackAlignmentForFormat(TexturePixelFormat format, std::uint32_t width) {
    // Widening before the multiplication keeps large widths from wrapping in 32 bits. Five RGB565
    // pixels take 5 * 16 / 8 = 10 bytes, giving an alignment of 2.
    return unpackAlignmentForRowLength(static_cast<std::uint64_t>(width) * bitsPerPixelForFormat(format) / 8);
}

}  // namespace sg
