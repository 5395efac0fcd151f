#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sg {
namespace userdefaults {

// Whether bytes of a damaged store hold an integer value, at any of many places whose values may share
// one long run of zeros: a value's leading zeros (which add nothing) are stepped over in one step from
// bits marking where each run of '0' bytes ends, made when a value first has a long run, so such a run is
// read once however many values hold it. Holds the bytes by reference: they must outlive it and stay
// unchanged. One thread.
class IntegerValues {
public:
    explicit IntegerValues(const std::string& bytes) : m_bytes(bytes) {}

    // True when the length bytes at from hold a whole signed 64-bit decimal number as valueFault reads
    // one, with the byte at changedAt (when inside them) read as changedByte.
    bool holds(std::size_t from, std::size_t length, std::size_t changedAt = SIZE_MAX, char changedByte = 0);

private:
    // The first place from at on, before limit, that holds no '0' (limit when none).
    std::size_t zerosEnd(std::size_t at, std::size_t limit);

    const std::string& m_bytes;
    // Where runs of '0' bytes end, empty until first needed: a bit per place (set where it holds no
    // '0', and past the last byte), and per 64-place word the first word from it on with a bit set;
    // a quarter of a byte per place.
    std::vector<std::uint64_t> m_stops;
    std::vector<std::size_t> m_nextStopWord;
};

} // namespace userdefaults
} // namespace sg
