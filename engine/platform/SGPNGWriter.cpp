#include "engine/platform/SGPNGWriter.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/platform/SGGLContext.h"

namespace sg {

bool SGPNGWriter::writeRGBA(const std::string& path, const std::uint8_t* pixels, int width,
                            int height, bool bottomUp) {
    if (pixels == nullptr || width <= 0 || height <= 0 || path.empty()) {
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // A negative stride makes libpng walk the rows from the last one up.
    const png_int_32 stride = static_cast<png_int_32>(width) * 4;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, pixels,
                                           bottomUp ? -stride : stride, nullptr);
    if (ok == 0) {
        std::fprintf(stderr, "[SGPNGWriter] cannot write %s: %s\n", path.c_str(), image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

bool SGPNGWriter::writeFramebuffer(const std::string& path, int width, int height) {
    const std::vector<std::uint8_t> pixels = SGGLContext::readPixels(0, 0, width, height);
    if (pixels.empty()) {
        return false;
    }
    return writeRGBA(path, pixels.data(), width, height, true);
}

}  // namespace sg
