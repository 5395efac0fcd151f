#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/SGUserDefaultFirstReading.h"
#include "engine/store/SGUserDefaultStore.h"

namespace sg {
namespace userdefaults {

// One way to read a damaged stretch of a first-format store as one entry: at most two changed bytes of
// its first line and its last line end (see docs/progress-store.md, "Reading the format before", rule
// 7), and what they change in the checksum of the bytes before the last line.
struct FirstMend {
    std::size_t start = 0;
    std::size_t end = 0;
    // The changed bytes: where, and what each is read as.
    std::array<std::pair<std::size_t, char>, 2> changes{};
    std::size_t changeCount = 0;
    std::uint32_t sumChange = 0;
};

// Every way to read bytes[from, to) as one entry with one changed byte anywhere in its first line or at
// its last line end, or two, each a digit of its lengths read as another digit, its kind byte or its
// last line end; its key holding no line end and its value suiting its kind. summed: how many bytes
// the last line's checksum covers.
std::vector<FirstMend> firstFormatMends(const std::string& bytes, FirstReading& reading, std::size_t from,
                                        std::size_t to, std::size_t summed);

// True when firstFormatMends finds at least one way (without working out what it does to the sum).
bool firstFormatMendable(const std::string& bytes, FirstReading& reading, std::size_t from, std::size_t to);

// Rule 7: the store read by the only reading with the fewest changed bytes of those whose pieces are
// whole entries but for one or two damaged stretches, each mended (firstFormatMends) and ending at one
// of the next two places where a whole entry starts or at the last line, that give the last line's
// count and checksum, its keys in order. False (out untouched) where none does, or two of the fewest
// differ.
bool readConfirmedByTheLastLine(const std::string& bytes, FirstReading& reading, SGUserDefaultStore::Entries& out);

} // namespace userdefaults
} // namespace sg
