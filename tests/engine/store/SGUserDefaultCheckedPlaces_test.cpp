// The places a damaged store of the checked format is read at, in stores whose values hold many lines
// that read as entries' first lines claiming long lengths: the questions over the places inside such
// a value (an entry starting inside that reaches past, a chain reaching a step's landing) and the
// checks of long spans are answered from running sums and summaries of blocks of places, and every
// entry reads as the walk's rules say.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/store/SGCrc32.h"
#include "engine/store/SGUserDefaultCheckedSalvage.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/SameUserDefaultEntries.h"
#include "tests/support/UserDefaultSalvageCheck.h"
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

namespace {

// A store of integer entries k00000, k00001, ... but k00005, a string of stringLength bytes (and the
// entry laterAt one of laterString bytes, where not 0), whose value length is made to reach over the
// entries after it (to the first line end from longerLength on, the end of an entry's first line where
// intoAnEntry, or to the end of the entry laterAt where longerLength is 0), and one byte of its value
// changed, chosen so that the only single-byte change that makes k00005's check hold under those
// lengths lies where wanted says (given its file position, where k00005 ends and where the last entry
// reached over starts): a chance mend made certain. Where changedToo is not 0, the first byte of that
// entry's value is changed too, before the choice.
struct ChanceMend {
    Entries written;
    std::string bytes;
};

ChanceMend chanceMend(std::size_t count, std::size_t stringLength, std::size_t laterString, std::size_t longerLength,
                      bool (*wanted)(std::size_t at, std::size_t ownEnd, std::size_t lastStart), bool intoAnEntry = false,
                      std::size_t laterAt = 7, std::size_t changedToo = 0) {
    ChanceMend store;
    for (std::size_t n = 0; n < count; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "k%05zu", n);
        const std::size_t text = n == 5 ? stringLength : n == laterAt ? laterString : 0;
        store.written[key] = text > 0 ? stringValue(std::string(text, 'v')) : integerValue(static_cast<int>(n * 37));
    }
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    std::string bytes = SGUserDefaultStore::serialize(store.written);
    const kxtest::PlacedEntry& own = placed[5];
    const std::size_t value = own.key + 6;
    if (changedToo != 0) {
        bytes[placed[changedToo].key + 6] = static_cast<char>(bytes[placed[changedToo].key + 6] ^ 0x01);
    }
    std::size_t length = longerLength > 0 ? longerLength : placed[laterAt].end - 1 - value;
    while (bytes[value + length] != '\n' || (intoAnEntry && bytes[value + length + 1] != 'k')) {
        ++length;
    }
    const std::size_t end = value + length + 1;
    std::size_t last = 6;
    while (placed[last].end < end) {
        ++last;
    }
    const std::string before = std::to_string(stringLength);
    const std::string after = std::to_string(length);
    EXPECT_EQ(before.size(), after.size());
    EXPECT_EQ(bytes.compare(own.start, 5 + before.size(), "s 6 " + before + " "), 0);
    bytes.replace(own.start + 4, after.size(), after);
    // The check's difference under the longer lengths: the line up to its check, a line end, the body.
    const std::size_t checkAt = own.key - 10;
    std::string covered = bytes.substr(own.start, checkAt - own.start) + "\n" + bytes.substr(own.key, 6 + length + 1);
    const std::uint32_t stored = static_cast<std::uint32_t>(std::stoul(bytes.substr(checkAt + 1, 8), nullptr, 16));
    const std::uint32_t base = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(covered.data()), static_cast<uInt>(covered.size()))) ^ stored;
    const std::size_t body = checkAt - own.start + 1;
    for (std::size_t at = value; at < own.end - 1; ++at) {
        for (unsigned bits = 1; bits < 256; ++bits) {
            if ((bytes[at] ^ static_cast<char>(bits)) == '\n') {
                continue;
            }
            const std::size_t inCovered = body + (at - own.key);
            const auto solutions =
                sg::SGCrc32::singleByteChanges(base ^ sg::SGCrc32::byteChange(static_cast<std::uint8_t>(bits),
                                                                               covered.size() - 1 - inCovered),
                                               covered.size());
            if (solutions.size() != 1 || solutions[0].first < body) {
                continue;
            }
            const std::size_t mendAt = own.key + (solutions[0].first - body);
            if (mendAt != at && mendAt + 1 < end && (changedToo == 0 || mendAt != placed[changedToo].key + 6) &&
                wanted(mendAt, own.end, placed[last].start)) {
                bytes[at] = static_cast<char>(bytes[at] ^ static_cast<char>(bits));
                store.bytes = bytes;
                return store;
            }
        }
    }
    ADD_FAILURE() << "no changed byte gives such a mend";
    return store;
}

bool insideALaterEntry(std::size_t at, std::size_t ownEnd, std::size_t) {
    return at >= ownEnd;
}

bool insideItsOwnValue(std::size_t at, std::size_t ownEnd, std::size_t) {
    return at + 1 < ownEnd;
}

bool insideTheLastEntry(std::size_t at, std::size_t, std::size_t lastStart) {
    return at >= lastStart;
}

} // namespace

// A damaged value length reaching over whole entries to a later line end, and a byte of the value
// changed so that one byte changed inside an entry reached over would make its check hold (by chance,
// at odds of about the span's length x 255 / 2^32 per damage, here made certain): that change is
// never taken, nor one inside its own value where the lengths end inside an entry whose check holds,
// and every entry but the damaged one reads as written. The store of 600 entries whose 1,000-byte
// string is made 7,000 (the change in any entry reached over, or in the last), and a span of nearly a
// megabyte.
TEST(SGUserDefaultCheckedPlaces, AChanceMendNeverTakesTheWholeEntriesALengthReachesOver) {
    const struct {
        const char* what;
        ChanceMend store;
    } cases[] = {
        {"600 entries, the change inside a later entry", chanceMend(600, 1000, 0, 7000, insideALaterEntry)},
        {"the change inside the last entry reached over", chanceMend(600, 1000, 3000, 0, insideTheLastEntry)},
        {"the change inside its own value, the lengths ending inside an entry",
         chanceMend(600, 1000, 0, 7000, insideItsOwnValue, true)},
        {"40,000 entries, a span of 900,000 bytes", chanceMend(40000, 100000, 0, 900000, insideALaterEntry)},
    };
    for (const auto& c : cases) {
        Entries read;
        sg::userdefaults::salvageChecked(c.store.bytes, read);
        Entries expected = c.store.written;
        expected.erase("k00005");
        EXPECT_TRUE(kxtest::sameEntries(read, expected)) << c.what << ": " << read.size() << " of "
                                                         << expected.size() << " read";
    }
}

// The chance mends the rules leave, made certain as above: a damaged value length reaching over the
// entries after it to where one ends, and a chance change that makes its check hold inside its own
// value, inside the one entry reached over that ends there, or inside an entry reached over that
// another change damaged. The entry is mended with its value running on over those entries, and they
// are lost: untouched ones, and one with one changed byte; every other entry reads as written. The
// odds are those of the bytes holding the change, not of the span.
TEST(SGUserDefaultCheckedPlaces, TheChanceMendsLeftTakeOnlyTheEntriesTheLengthsReachOver) {
    const struct {
        const char* what;
        ChanceMend store;
        std::vector<std::string> lost;
    } cases[] = {
        {"the change inside its own value, an entry reached over changed once",
         chanceMend(600, 1000, 3000, 0, insideItsOwnValue, false, 7, 6), {"k00006", "k00007"}},
        {"the change inside the one entry reached over", chanceMend(600, 1000, 3000, 0, insideTheLastEntry, false, 6),
         {"k00006"}},
        {"the change inside an entry reached over that another change damaged",
         chanceMend(600, 1000, 3000, 0, insideTheLastEntry, false, 7, 7), {"k00006", "k00007"}},
    };
    for (const auto& c : cases) {
        Entries read;
        sg::userdefaults::salvageChecked(c.store.bytes, read);
        Entries expected = c.store.written;
        for (const std::string& key : c.lost) {
            expected.erase(key);
        }
        ASSERT_EQ(read.count("k00005"), 1u) << c.what;
        EXPECT_GT(read.at("k00005").text.size(), c.store.written.at("k00005").text.size()) << c.what;
        expected["k00005"] = read.at("k00005");
        EXPECT_TRUE(kxtest::sameEntries(read, expected)) << c.what << ": " << read.size() << " of "
                                                         << c.store.written.size() << " read";
    }
}
