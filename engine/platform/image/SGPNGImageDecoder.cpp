#include "engine/platform/image/SGPNGImageDecoder.h"

#include <cstring>
#include <new>

#include <png.h>

namespace sg {

bool SGPNGImageDecoder::recognizes(const std::uint8_t* bytes, std::size_t length) const {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes && length >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

bool SGPNGImageDecoder::decode(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out) const {
    out = SGDecodedImage();
    if (!recognizes(bytes, length)) {
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, length)) {
        return false;
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const std::uint64_t pixels = static_cast<std::uint64_t>(image.width) * image.height;
    if (image.width == 0 || image.height == 0 || pixels > kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    // Straight RGBA, 8 bits, sRGB; opaque files get alpha 255 everywhere.
    image.format = PNG_FORMAT_RGBA;
    try {
        out.pixels.resize(static_cast<std::size_t>(pixels) * 4);
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        out = SGDecodedImage();
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), static_cast<png_int_32>(image.width * 4),
                               nullptr)) {
        png_image_free(&image);
        out = SGDecodedImage();
        return false;
    }
    png_image_free(&image);
    out.width = image.width;
    out.height = image.height;
    out.alphaInfo = alpha ? SGImageAlphaInfo::Last : SGImageAlphaInfo::None;
    return true;
}

} // namespace sg
