#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sg {

// Running CRC-32 sums over one run of bytes, from which the sum of any span comes without summing its
// bytes again: a sum kept every 16 bytes, the span's ends summed up to from the nearest, and the sum
// of what lies before the span taken out (see SGCrc32::combine). Holds the bytes by pointer: they
// must outlive it and stay unchanged. Any thread once made.
class SGCrc32Spans {
public:
    // A span up to this length is summed from its bytes, cheaper than two prefixes and a combine.
    static constexpr std::size_t kSummedDirectly = 192;

    SGCrc32Spans(const char* data, std::size_t size);

    // The CRC-32 of the bytes from from up to to (from <= to <= size), in time of the order of the
    // span length's digits.
    std::uint32_t sum(std::size_t from, std::size_t to) const;

private:
    // The CRC-32 of the first at bytes.
    std::uint32_t prefix(std::size_t at) const;

    const char* m_data;
    // m_every[n]: the CRC-32 of the first 16 * n bytes.
    std::vector<std::uint32_t> m_every;
};

} // namespace sg
