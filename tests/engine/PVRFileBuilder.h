#pragma once

#include <cstdint>
#include <string>

namespace kxtest {

// Builds PVR file bytes (version-2 and version-3 layouts) for tests.
class PVRFileBuilder {
public:
    static void putU32(std::string& out, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    }

    static void putU64(std::string& out, std::uint64_t value) {
        putU32(out, static_cast<std::uint32_t>(value));
        putU32(out, static_cast<std::uint32_t>(value >> 32));
    }

    // Pixel bytes 0, 1, 2, ... (wrapping at 256).
    static std::string pattern(std::size_t length) {
        std::string bytes(length, '\0');
        for (std::size_t i = 0; i < length; ++i) {
            bytes[i] = static_cast<char>(i & 0xFF);
        }
        return bytes;
    }

    // A version-2 file: 52-byte header with the given data length field, then the pixel bytes.
    static std::string v2(std::uint32_t width, std::uint32_t height, std::uint32_t formatCode,
                          std::uint32_t dataLength, const std::string& pixels) {
        std::string out;
        putU32(out, 52);
        putU32(out, height);
        putU32(out, width);
        putU32(out, 0);
        putU32(out, 0x8000u | formatCode);
        putU32(out, dataLength);
        for (int i = 0; i < 5; ++i) {
            putU32(out, 0);
        }
        putU32(out, 0x21525650u);
        putU32(out, 1);
        return out + pixels;
    }

    // A version-2 file whose data length field matches the pixel bytes.
    static std::string v2(std::uint32_t width, std::uint32_t height, std::uint32_t formatCode,
                          const std::string& pixels) {
        return v2(width, height, formatCode, static_cast<std::uint32_t>(pixels.size()), pixels);
    }

    // A version-3 file with metadataLength bytes of metadata before the pixel bytes.
    static std::string v3(std::uint64_t pixelFormat, std::uint32_t width, std::uint32_t height,
                          std::uint32_t mipmapCount, std::uint32_t metadataLength, const std::string& pixels) {
        std::string out;
        putU32(out, 0x03525650u);
        putU32(out, 0);
        putU64(out, pixelFormat);
        putU32(out, 0);
        putU32(out, 0);
        putU32(out, height);
        putU32(out, width);
        putU32(out, 1);
        putU32(out, 1);
        putU32(out, 1);
        putU32(out, mipmapCount);
        putU32(out, metadataLength);
        return out + std::string(metadataLength, 'm') + pixels;
    }
};

}  // namespace kxtest
