#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sg {

// CRC-32 as zlib sums it, and the arithmetic on the difference between two sums that tells which
// changed bytes explain it. A change is what changed bits do to a sum: the sum, from a zero start and
// without the ones in and out, of those bits followed by as many zero bytes as follow them, whatever
// the bytes around them; changes of several bytes add up by xor. Stateless; any thread.
class SGCrc32 {
public:
    // The CRC-32 of crc's bytes followed by the length bytes at data (crc 0: of the bytes alone).
    static std::uint32_t add(std::uint32_t crc, const char* data, std::size_t length);

    // The change that bits changed in the last byte make.
    static std::uint32_t lastByteChange(std::uint8_t bits);
    // The change that the same changed byte makes with one more byte after it.
    static std::uint32_t oneByteEarlier(std::uint32_t change);

    // Every single changed byte (position and the bits changed) among length bytes whose change is
    // difference, from the last position back; none when difference is 0.
    static std::vector<std::pair<std::size_t, std::uint8_t>> singleByteChanges(std::uint32_t difference,
                                                                               std::size_t length);
};

} // namespace sg
