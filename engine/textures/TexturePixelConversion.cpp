/*
 * Repacks 8-bit image channels into smaller pixel layouts. The target format selects a packing
 * function, and one shared loop applies it to source pixels that lie 3 or 4 bytes apart, writing
 * the results tightly into the output vector. No state is kept between calls. The source must not
 * lie inside the output vector, because resizing it can move its storage.
 */
#include "engine/textures/TexturePixelConversion.h"

#include <cstring>

namespace sg {

namespace {

// Writes one converted value per pixel; write(source pixel, destination) does the packing.
template <typename Out, typename Write>
void convertEach(const std::uint8_t* pixels, std::size_t pixelCount, std::size_t stride, bool hasAlpha,
                 std::vector<std::uint8_t>* out, std::size_t outBytesPerPixel, Write write) {
    out->resize(pixelCount * outBytesPerPixel);
    std::uint8_t* target = out->data();
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t* p = pixels + i * stride;
        const std::uint8_t alpha = hasAlpha ? p[3] : 255;
        const Out value = write(p[0], p[1], p[2], alpha);
        // Out must be exactly outBytesPerPixel bytes long: a larger type would write past the end
        // on the last pixel. Copying with memcpy needs no alignment of the target address.
        std::memcpy(target + i * outBytesPerPixel, &value, sizeof(Out));
    }
}

// Three single bytes have no padding, so sizeof is 3 and matches the 3 bytes per pixel passed for
// RGB888.
struct Rgb {
    std::uint8_t c[3];
};

}  // namespace

bool convertImagePixels(const std::uint8_t* pixels, std::size_t pixelCount, bool hasAlpha,
                        TexturePixelFormat target, std::vector<std::uint8_t>* out) {
    if (pixels == nullptr || out == nullptr) {
        return false;
    }
    const std::size_t stride = hasAlpha ? 4 : 3;
    switch (target) {
        // R 255, G 128, B 0 becomes 31 << 11 | 32 << 5 | 0, which is 0xFC00.
        case kTexturePixelFormatRGB565:
            convertEach<std::uint16_t>(pixels, pixelCount, stride, hasAlpha, out, 2,
                                       [](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t) {
                                           return packRGB565(r, g, b);
                                       });
            return true;
        case kTexturePixelFormatRGBA4444:
            convertEach<std::uint16_t>(pixels, pixelCount, stride, hasAlpha, out, 2, packRGBA4444);
            return true;
        // Alpha keeps only its top bit: 128 and above become 1, 127 and below become 0.
        case kTexturePixelFormatRGB5A1:
            convertEach<std::uint16_t>(pixels, pixelCount, stride, hasAlpha, out, 2, packRGB5A1);
            return true;
        case kTexturePixelFormatA8:
            convertEach<std::uint8_t>(pixels, pixelCount, stride, hasAlpha, out, 1,
                                      [](std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t a) { return a; });
            return true;
        case kTexturePixelFormatRGB888:
            // Three-channel input already has this layout, so only four-channel input needs its
            // alpha dropped.
            if (!hasAlpha) {
                return false;
            }
            convertEach<Rgb>(pixels, pixelCount, stride, hasAlpha, out, 3,
                             [](std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t) {
                                 return Rgb{{r, g, b}};
                             });
            return true;
        default:
            return false;
    }
}

}  // namespace sg
