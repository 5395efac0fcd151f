#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/store_checker/lib/DocumentShapes.h"
#include "tools/store_checker/lib/StoreCase.h"

namespace kxcheck {

// One entry of the current format as its bytes stand at a place, read from the document's words alone:
// the line `<kind> <key bytes> <value bytes> <check>`, the key, the value and a line end, the check
// being the CRC-32 of that line without ` <check>`, its line end, the key, the value and the last line
// end. Every read may see one byte of the bytes changed (at `changeAt`, to `changeTo`).
class CurrentEntry {
public:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    char kind = 0;
    std::size_t start = 0;
    std::size_t checkAt = 0;  // the check's first digit
    std::size_t key = 0, keyLength = 0;
    std::size_t value = 0, valueLength = 0;
    std::size_t end = 0;      // past its last line end
    std::uint32_t stated = 0; // the check its first line states
    std::size_t changeAt = none;
    char changeTo = 0;

    // The entry whose first line starts at `at` (lengths as decimal digits, a leading zero allowed),
    // ending at or before `limit`; false where the first line is not shaped as one.
    static bool read(const std::string& bytes, std::size_t at, std::size_t limit, CurrentEntry& out,
                     std::size_t changeAt = none, char changeTo = 0);

    // Its check holds and its last byte is a line end.
    bool holds(const std::string& bytes) const;
    // The single-byte changes that make the entry starting at `at` hold, ending at or before `limit`,
    // each read with its change.
    static std::vector<CurrentEntry> mends(const std::string& bytes, std::size_t at, std::size_t limit);

    // Its key and value as read with its change; false where the value does not fit its kind.
    bool pair(const std::string& bytes, std::string& keyOut, Value& valueOut) const;

    char byteAt(const std::string& bytes, std::size_t at) const {
        return at == changeAt ? changeTo : bytes[at];
    }

    // The CRC-32 of the bytes the check covers, read with the change.
    std::uint32_t sum(const std::string& bytes) const;
};

// A value's text as the format writes it, and values alike by kind and text.
using shapes::sameValue;
using shapes::valueText;

} // namespace kxcheck
