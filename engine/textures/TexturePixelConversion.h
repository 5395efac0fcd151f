#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/textures/TexturePixelFormat.h"

namespace sg {

// Packs 8-bit channels into the 16-bit formats, keeping the high bits of each channel.
constexpr std::uint16_t packRGB565(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
constexpr std::uint16_t packRGBA4444(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return static_cast<std::uint16_t>(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
}
constexpr std::uint16_t packRGB5A1(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7));
}

// Converts pixelCount image pixels (R, G, B, A when hasAlpha, else R, G, B; alpha then reads as 255)
// to the target format in one pass. Returns false, leaving out untouched, when the target needs no
// conversion (the image data is uploaded as it is); 16-bit results are in the machine's byte order.
bool convertImagePixels(const std::uint8_t* pixels, std::size_t pixelCount, bool hasAlpha,
                        TexturePixelFormat target, std::vector<std::uint8_t>* out);

}  // namespace sg
