// The places a damaged store of the checked format is read at, in stores whose values hold many lines
// that read as entries' first lines claiming long lengths: the questions over the places inside such
// a value (an entry starting inside that reaches past, a chain reaching a step's landing) and the
// checks of long spans are answered from running sums and summaries of blocks of places, and every
// entry reads as the walk's rules say.
#include <gtest/gtest.h>

#include <string>

#include "engine/store/SGUserDefaultCheckedSalvage.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/SameUserDefaultEntries.h"
#include "tests/support/UserDefaultValues.h"

using sg::SGUserDefaultStore;

using kxtest::integerValue;
using kxtest::stringValue;

namespace {

using Entries = SGUserDefaultStore::Entries;

// Entries A..D and Y, Z around a string value under M: lines made by line(n) for n from lines down to 1.
Entries storeAround(int lines, std::string (*line)(int n, std::size_t after)) {
    Entries entries;
    for (const char* key : {"A", "B", "C", "D"}) {
        entries[key] = integerValue(key[0]);
    }
    entries["Y"] = stringValue(std::string(500, 'y'));
    entries["Z"] = integerValue(26);
    // Built from its last line back, so that a line can claim a length reaching a place after it.
    std::string value;
    for (int n = 1; n <= lines; ++n) {
        value = line(n, value.size()) + value;
    }
    entries["M"] = stringValue(value);
    return entries;
}

std::size_t valueStart(const std::string& bytes, const std::string& value) {
    return bytes.find(value);
}

} // namespace

// Lines "i 2 <n> 0000abcd" each claiming a length that ends near the store's end (past the value's
// entry): a flipped bit anywhere in the value, its first line, middle or last, is mended by the value's
// own check (nothing inside holds or mends past it), and the other entries read as written.
TEST(SGUserDefaultCheckedPlaces, AValueOfLinesClaimingLongLengthsIsMendedWhereverItsBitFlipped) {
    const Entries written = storeAround(3000, [](int, std::size_t after) {
        return "i 2 " + std::to_string(after + 600) + " 0000abcd\n";
    });
    const std::string whole = SGUserDefaultStore::serialize(written);
    const std::string& value = written.at("M").text;
    const std::size_t start = valueStart(whole, value);
    for (const std::size_t inValue : {std::size_t{5}, value.size() / 2, value.size() - 3}) {
        std::string damaged = whole;
        damaged[start + inValue] = static_cast<char>(damaged[start + inValue] ^ 0x04);
        Entries read;
        sg::userdefaults::salvageChecked(damaged, read);
        EXPECT_TRUE(kxtest::sameEntries(read, written)) << inValue;
    }
}

// Lines "s 1 <n> 0badc0de" whose lengths lead into the next value, all line ends, with the check's
// last digit changed in the value's first and last line: that entry is lost (no mend; the step over
// it is refused, as the lines inside could be entries reaching past it; the search passes every
// line), every other entry reads as written.
TEST(SGUserDefaultCheckedPlaces, AValueOfLinesLeadingIntoLineEndsCostsOnlyItsOwnEntry) {
    Entries written = storeAround(1200, [](int, std::size_t) { return std::string("s 1 37500 0badc0de\n"); });
    written["N"] = stringValue(std::string(37875, '\n'));
    const std::string whole = SGUserDefaultStore::serialize(written);
    const std::string& value = written.at("M").text;
    const std::size_t start = valueStart(whole, value);
    std::string damaged = whole;
    damaged[start + 17] = 'f';
    damaged[start + value.size() - 2] = 'f';
    Entries read;
    sg::userdefaults::salvageChecked(damaged, read);
    Entries expected = written;
    expected.erase("M");
    EXPECT_TRUE(kxtest::sameEntries(read, expected));
}
