#include "engine/platform/SGPNGWriter.h"

#include <png.h>

#include <cstring>
#include <new>
#include <vector>

#include "engine/platform/AtomicFileWrite.h"
#include "engine/platform/SGGLContext.h"

namespace sg {

namespace {

void setError(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
}

} // namespace

bool SGPNGWriter::writeRGBA(const std::string& path, const std::uint8_t* pixels, int width,
                            int height, bool bottomUp, std::string* error) {
    if (pixels == nullptr || width <= 0 || height <= 0 || path.empty()) {
        setError(error, "no picture to write");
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
    const png_int_32 rowStride = bottomUp ? -stride : stride;
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> encoded;
    // The first call measures the encoded size, the second encodes.
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, pixels, rowStride, nullptr) != 0;
    if (ok) {
        try {
            encoded.resize(size);
        } catch (const std::bad_alloc&) {
            png_image_free(&image);
            setError(error, "out of memory");
            return false;
        }
        ok = png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels, rowStride, nullptr) != 0;
    }
    if (!ok) {
        setError(error, image.message[0] != '\0' ? image.message : "cannot encode the picture");
        png_image_free(&image);
        return false;
    }
    return writeFileAtomically(path, reinterpret_cast<const char*>(encoded.data()), size, 0666, error);
}

bool SGPNGWriter::writeFramebuffer(const std::string& path, int width, int height, std::string* error) {
    const std::vector<std::uint8_t> pixels = SGGLContext::readPixels(0, 0, width, height);
    if (pixels.empty()) {
        setError(error, "cannot read the framebuffer");
        return false;
    }
    return writeRGBA(path, pixels.data(), width, height, true, error);
}

}  // namespace sg
