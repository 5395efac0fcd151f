#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "engine/textures/TexturePixelFormat.h"

namespace sg {

// GL upload parameters of one pixel format a PVR file may carry (constant data).
struct PVRFormatDescription {
    GLenum internalFormat;
    // GL format and type of uncompressed data; 0 for compressed formats.
    GLenum format;
    GLenum type;
    std::uint32_t bitsPerPixel;
    bool compressed;
    bool hasAlpha;
    TexturePixelFormat pixelFormat;
};

}  // namespace sg
