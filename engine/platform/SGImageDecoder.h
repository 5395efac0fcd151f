#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/platform/SGDecodedImage.h"

namespace sg {

// One image file format the platform can decode. Backends live in engine/platform/image/.
class SGImageDecoder {
public:
    // Largest picture any backend produces, in pixels (about 256 MiB of RGBA); bigger headers are refused
    // before anything is allocated.
    static constexpr std::uint64_t kMaxPixels = 8192ull * 8192ull;

    virtual ~SGImageDecoder() = default;

    // True when the bytes start with this format's signature.
    virtual bool recognizes(const std::uint8_t* bytes, std::size_t length) const = 0;
    // Decodes the whole picture; false (out left empty) on any damage or an unsupported variant.
    virtual bool decode(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out) const = 0;

    // Picks the backend from the bytes themselves (never from a file name) and decodes; false when
    // no backend recognises the data or decoding fails.
    static bool decodeAny(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out);
};

} // namespace sg
