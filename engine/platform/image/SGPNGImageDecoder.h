#pragma once

#include "engine/platform/SGImageDecoder.h"

namespace sg {

// PNG through libpng: every colour type, bit depth and interlace; tRNS counts as alpha. 16-bit
// samples are cut to their high byte without any gamma conversion.
class SGPNGImageDecoder : public SGImageDecoder {
public:
    bool recognizes(const std::uint8_t* bytes, std::size_t length) const override;
    bool readSize(const std::uint8_t* bytes, std::size_t length, std::uint32_t& width,
                  std::uint32_t& height) const override;
    bool decode(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out) const override;
    const char* formatName() const override { return "PNG"; }
};

} // namespace sg
