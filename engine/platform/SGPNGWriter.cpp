#include "engine/platform/SGPNGWriter.h"

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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

// An upper bound on the PNG encoding of width x height RGBA pixels, as libpng's
// PNG_IMAGE_PNG_SIZE_MAX gives it but in 64 bits: each row's filter byte, zlib's worst case over
// the rows, and the chunks' headers and fixed chunks.
png_alloc_size_t encodedSizeBound(int width, int height) {
    const std::uint64_t rows = static_cast<std::uint64_t>(height);
    const std::uint64_t raw = static_cast<std::uint64_t>(width) * 4 * rows + rows;
    const std::uint64_t deflated = raw + (raw + 7) / 8 + (raw + 63) / 64 + 11;
    const std::uint64_t bound = deflated + 12 * (deflated / PNG_ZBUF_SIZE + 1) + 1024;
    return static_cast<png_alloc_size_t>(std::min<std::uint64_t>(bound, PTRDIFF_MAX));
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
    // Speed over size: a screenshot of the sample's menu is encoded in a quarter of the time (8 ms
    // against 33) and some 30% larger (a plain one up to three times); the pixels are the same.
    image.flags = PNG_IMAGE_FLAG_FAST;
    // A negative stride makes libpng walk the rows from the last one up.
    const png_int_32 stride = static_cast<png_int_32>(width) * 4;
    const png_int_32 rowStride = bottomUp ? -stride : stride;
    // One encoding into a buffer of the largest size the picture can take (only the bytes written
    // are touched); should libpng need more, it gives the size and the picture is encoded again.
    png_alloc_size_t capacity = encodedSizeBound(width, height);
    std::unique_ptr<std::uint8_t[]> encoded(new (std::nothrow) std::uint8_t[capacity]);
    png_alloc_size_t size = capacity;
    bool ok = encoded && png_image_write_to_memory(&image, encoded.get(), &size, 0, pixels, rowStride,
                                                   nullptr) != 0;
    if (!ok && (!encoded || size > capacity)) {
        // Too large for the bound, or no memory for it: the size is measured first.
        if (!encoded) {
            size = 0;
            ok = png_image_write_to_memory(&image, nullptr, &size, 0, pixels, rowStride, nullptr) != 0;
        } else {
            ok = true;
        }
        if (ok) {
            capacity = size;
            encoded.reset(new (std::nothrow) std::uint8_t[capacity]);
            if (!encoded) {
                png_image_free(&image);
                setError(error, "out of memory");
                return false;
            }
            ok = png_image_write_to_memory(&image, encoded.get(), &size, 0, pixels, rowStride, nullptr) != 0;
        }
    }
    if (!ok) {
        setError(error, image.message[0] != '\0' ? image.message : "cannot encode the picture");
        png_image_free(&image);
        return false;
    }
    return writeFileAtomically(path, reinterpret_cast<const char*>(encoded.get()), size, 0666, error);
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
