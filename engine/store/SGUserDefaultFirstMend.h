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
    // Its key's length, and where its key starts from start (right after its first line as mended).
    std::size_t keyLength = 0;
    std::uint32_t sumChange = 0;
    std::uint8_t keyAt = 0;
    std::uint8_t changeCount = 0;
};

// Every way to read bytes[from, to) as one entry with at most two changed bytes of its first line and
// its last line end: one anywhere in that line or at its end, or two among its lengths' places (one
// holding a space, a line end or any other byte that is no digit being a changed digit), its kind byte
// and its last line end; its lengths without leading zeros, its key holding no line end and its value
// suiting its kind. summed: how many bytes the last line's checksum covers (for sumChange). Rule 7
// weighs these; rule 5 asks only whether there is one (firstFormatMendable), from the same enumeration.
std::vector<FirstMend> firstFormatMends(const std::string& bytes, FirstReading& reading, std::size_t from,
                                        std::size_t to, std::size_t summed);

// True when firstFormatMends finds at least one way (it stops at the first).
bool firstFormatMendable(const std::string& bytes, FirstReading& reading, std::size_t from, std::size_t to);

// Rule 7's reading: its one or two mended stretches.
struct FirstConfirmedMends {
    std::array<FirstMend, 2> mends{};
    std::size_t count = 0;
};

// A reading the last line confirms, as rule 7 weighs it: its changed bytes, and whether its keys
// increase as a save writes them; and its mends.
struct FirstConfirmed {
    std::size_t changes = 0;
    bool keysIncrease = false;
    FirstConfirmedMends mends{};
};

// Rule 7's choice among the readings the last line confirms: those whose keys do not increase are
// dropped first, then the one with the fewest changed bytes is chosen; npos where none is left or two
// of the fewest are.
std::size_t firstConfirmedChoice(const std::vector<FirstConfirmed>& readings);

// Rule 7: of the readings whose pieces are whole entries but for one or two damaged stretches, each
// mended (firstFormatMends) and ending at one of the next two places where a whole entry starts or at
// the last line, that give the last line's count and checksum, the one firstConfirmedChoice takes (its
// keys in order, the fewest changed bytes), into found. False where none does, or two of the fewest
// differ. Its entries are read by readWithConfirmedMends, which needs no reading: the caller frees it
// first.
bool mendsConfirmedByTheLastLine(const std::string& bytes, FirstReading& reading, FirstConfirmedMends& found);

// The store of rule 7's reading into out (when not null; a null out only checks that it reads): the
// whole entries from entriesStart to lastLine, one after another, and each mended stretch with its
// changes made, the keys increasing. False (out then holding part of them) where they do not so read.
bool readWithConfirmedMends(const std::string& bytes, std::size_t entriesStart, std::size_t lastLine,
                            const FirstConfirmedMends& confirmed, SGUserDefaultStore::Entries* out);

} // namespace userdefaults
} // namespace sg
