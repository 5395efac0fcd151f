#include "engine/platform/SGCrc32.h"

#include <algorithm>

#include <zlib.h>

namespace sg {

namespace {

// zlib's CRC-32 byte table as slice[0], slice[k] the table of a byte followed by k zero bytes (eight
// bytes a step), and for each top byte the index of the one entry of slice[0] holding it (the top
// bytes of its entries are all different).
struct CrcTables {
    std::uint32_t slice[8][256];
    std::uint8_t indexOfTop[256];
    CrcTables() {
        const z_crc_t* bytes = get_crc_table();
        for (unsigned n = 0; n < 256; ++n) {
            slice[0][n] = static_cast<std::uint32_t>(bytes[n]);
            indexOfTop[slice[0][n] >> 24] = static_cast<std::uint8_t>(n);
        }
        for (int k = 1; k < 8; ++k) {
            for (unsigned n = 0; n < 256; ++n) {
                slice[k][n] = (slice[k - 1][n] >> 8) ^ slice[0][slice[k - 1][n] & 0xff];
            }
        }
    }
};

const CrcTables& crcTables() {
    static const CrcTables tables;
    return tables;
}

// Runs from this length on go to zlib's crc32, which is faster on long runs; shorter ones (an entry's
// few tens of bytes) eight bytes a step here, where zlib's setup costs more than the run.
constexpr std::size_t kLongRun = 256;

// The four bytes at data as a number, the first the lowest, on a machine of either byte order (one
// load where the first byte is the lowest already).
inline std::uint32_t lowFirst32(const char* data) {
    const auto* byte = reinterpret_cast<const unsigned char*>(data);
    return static_cast<std::uint32_t>(byte[0]) | static_cast<std::uint32_t>(byte[1]) << 8 |
           static_cast<std::uint32_t>(byte[2]) << 16 | static_cast<std::uint32_t>(byte[3]) << 24;
}

} // namespace

std::uint32_t SGCrc32::add(std::uint32_t crc, const char* data, std::size_t length) {
    if (length >= kLongRun) {
        uLong sum = crc;
        while (length > 0) {
            const std::size_t step = std::min<std::size_t>(length, 1u << 30);
            sum = crc32(sum, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(step));
            data += step;
            length -= step;
        }
        return static_cast<std::uint32_t>(sum);
    }
    const CrcTables& tables = crcTables();
    crc = ~crc;
    for (; length >= 8; data += 8, length -= 8) {
        const std::uint32_t low = lowFirst32(data) ^ crc;
        const std::uint32_t high = lowFirst32(data + 4);
        crc = tables.slice[7][low & 0xff] ^ tables.slice[6][(low >> 8) & 0xff] ^ tables.slice[5][(low >> 16) & 0xff] ^
              tables.slice[4][low >> 24] ^ tables.slice[3][high & 0xff] ^ tables.slice[2][(high >> 8) & 0xff] ^
              tables.slice[1][(high >> 16) & 0xff] ^ tables.slice[0][high >> 24];
    }
    for (; length > 0; ++data, --length) {
        crc = (crc >> 8) ^ tables.slice[0][(crc ^ static_cast<unsigned char>(*data)) & 0xff];
    }
    return ~crc;
}

std::uint32_t SGCrc32::lastByteChange(std::uint8_t bits) {
    return crcTables().slice[0][bits];
}

std::uint32_t SGCrc32::oneByteEarlier(std::uint32_t change) {
    return crcTables().slice[0][change & 0xff] ^ (change >> 8);
}

// Walks the difference back one following byte at a time (undoing oneByteEarlier): where it is then a
// last byte's change, that byte explains it.
std::vector<std::pair<std::size_t, std::uint8_t>> SGCrc32::singleByteChanges(std::uint32_t difference,
                                                                              std::size_t length) {
    const CrcTables& tables = crcTables();
    std::vector<std::pair<std::size_t, std::uint8_t>> found;
    for (std::size_t after = 0; difference != 0 && after < length; ++after) {
        const std::uint8_t index = tables.indexOfTop[difference >> 24];
        const std::uint32_t entry = tables.slice[0][index];
        if (entry == difference) {
            found.emplace_back(length - 1 - after, index);
        }
        difference = ((difference ^ entry) << 8) | index;
    }
    return found;
}

} // namespace sg
