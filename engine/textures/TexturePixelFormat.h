#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace sg {

// Pixel formats of textures; 8 and 9 are the compressed PVRTC formats.
enum TexturePixelFormat : std::int32_t {
    kTexturePixelFormatRGBA8888 = 0,
    kTexturePixelFormatRGB888 = 1,
    kTexturePixelFormatRGB565 = 2,
    kTexturePixelFormatA8 = 3,
    kTexturePixelFormatI8 = 4,
    kTexturePixelFormatAI88 = 5,
    kTexturePixelFormatRGBA4444 = 6,
    kTexturePixelFormatRGB5A1 = 7,
    kTexturePixelFormatPVRTC4 = 8,
    kTexturePixelFormatPVRTC2 = 9,
};

// Bits per pixel of the format; all bits set for a value outside 0 to 9.
std::uint32_t bitsPerPixelForFormat(TexturePixelFormat format);
// True for formats 0 to 7, the ones uploaded as raw pixels.
bool isRawPixelFormat(TexturePixelFormat format);
// GL format (also the internal format) and GL type of a raw format; 0 for any other value.
GLenum glFormatForPixelFormat(TexturePixelFormat format);
GLenum glTypeForPixelFormat(TexturePixelFormat format);
// GL_UNPACK_ALIGNMENT for rows of the given byte length: 8, 4, 2 or 1, the largest that divides it.
GLint unpackAlignmentForRowLength(std::uint64_t rowBytes);
// GL_UNPACK_ALIGNMENT for rows of width pixels of the format (width x bits per pixel / 8 bytes).
GLint unpackAlignmentForFormat(TexturePixelFormat format, std::uint32_t width);

}  // namespace sg
