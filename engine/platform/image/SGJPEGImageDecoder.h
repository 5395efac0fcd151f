#pragma once

#include "engine/platform/SGImageDecoder.h"

namespace sg {

// Baseline and progressive JPEG through libjpeg: grey, YCbCr/RGB and (Adobe) CMYK/YCCK files.
// Always opaque (alpha info NoneSkipLast). Decoder warnings are not printed.
class SGJPEGImageDecoder : public SGImageDecoder {
public:
    bool recognizes(const std::uint8_t* bytes, std::size_t length) const override;
    bool readSize(const std::uint8_t* bytes, std::size_t length, std::uint32_t& width,
                  std::uint32_t& height) const override;
    bool decode(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out) const override;
    const char* formatName() const override { return "JPEG"; }
};

} // namespace sg
