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

    // The change that bits changed in one byte make with after bytes following it (lastByteChange moved
    // after bytes earlier), in time of the order of after's digits.
    static std::uint32_t byteChange(std::uint8_t bits, std::uint64_t after);
    // The CRC-32 of the bytes whose sum is first followed by length bytes whose sum is second (zlib's
    // crc32_combine), in time of the order of length's digits.
    static std::uint32_t combine(std::uint32_t first, std::uint32_t second, std::uint64_t length);

    // Every single changed byte (position and the bits changed) among length bytes whose change is
    // difference, from the last position back; none when difference is 0. Short runs are walked back a
    // byte at a time; longer ones are solved at once (a discrete logarithm in CRC-32's field, whose
    // polynomial is primitive), so the time does not grow with length. walked (when not null): how many
    // bytes were walked back, the work that grows with length.
    static std::vector<std::pair<std::size_t, std::uint8_t>> singleByteChanges(std::uint32_t difference,
                                                                               std::size_t length,
                                                                               std::size_t* walked = nullptr);
};

} // namespace sg
