#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/SGImageAlphaInfo.h"

namespace sg {

// A picture as a decoder backend hands it over: straight (not premultiplied) RGBA, 8 bits per
// component, rows top to bottom, width x height x 4 bytes.
struct SGDecodedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // What the source file said about alpha; None and NoneSkipLast leave every alpha byte at 255.
    SGImageAlphaInfo alphaInfo = SGImageAlphaInfo::None;
    std::vector<std::uint8_t> pixels;
};

} // namespace sg
