#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/SGDecodedImage.h"

namespace sg {

// One image file format the platform can decode. Backends live in engine/platform/image/.
class SGImageDecoder {
public:
    // Largest picture any backend produces, in pixels (about 256 MiB of RGBA); bigger headers are refused
    // before anything is allocated.
    static constexpr std::uint64_t kMaxPixels = 8192ull * 8192ull;
    // Largest side decodeAny lets through when the caller knows no texture limit.
    static constexpr std::uint32_t kDefaultMaxSide = 8192;
    // decodeAny's reason for bytes that no backend recognises.
    static constexpr const char* kNotAPicture = "neither a PNG nor a JPEG picture";

    virtual ~SGImageDecoder() = default;

    // True when the bytes start with this format's signature.
    virtual bool recognizes(const std::uint8_t* bytes, std::size_t length) const = 0;
    // Reads the header only, never the pixel data: the picture's size; false when it is damaged.
    virtual bool readSize(const std::uint8_t* bytes, std::size_t length, std::uint32_t& width,
                          std::uint32_t& height) const = 0;
    // Decodes the whole picture; false (out left empty) on any damage or an unsupported variant.
    virtual bool decode(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out) const = 0;
    // The format's short name for log lines ("PNG").
    virtual const char* formatName() const = 0;

    // Picks the backend from the bytes themselves (never from a file name), reads the header and
    // decodes. A picture with a side above maxSide, or more than kMaxPixels, is refused from its
    // header before anything is decoded or allocated. False when no backend recognises the data, the
    // size is refused or decoding fails; why (when given) then receives the reason in a few words.
    static bool decodeAny(const std::uint8_t* bytes, std::size_t length, SGDecodedImage& out,
                          std::uint32_t maxSide = kDefaultMaxSide, std::string* why = nullptr);
};

} // namespace sg
