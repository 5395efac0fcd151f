// The first format's salvage of a key read twice (damage turned one key into another, or an entry's
// text inside a value), of one flipped bit, of a length reaching over a neighbour and of a value
// holding a line end beside damaged entries or a damaged last line: a copy is taken only where the keys
// around the pair or the checksum single it out, and a reading that damage explains as well is
// refused. Random damage of small stores keeps what the document promises. Files made to be costly
// (thousands of copies of a key, of first lines reading one long value, of values reaching the
// trailer) read what those rules say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/store/SGUserDefaultFirstReading.h"
#include "engine/store/SGUserDefaultFirstSalvage.h"
#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/LoadedDamagedStore.h"
#include "tests/support/SameUserDefaultEntries.h"
#include "tests/support/UserDefaultSalvageCheck.h"
#include "tests/support/UserDefaultsFormatOne.h"

using kxtest::PlacedEntry;
using kxtest::serializeFormatOne;
using sg::SGUserDefaultStore;

namespace {

// The small stores of the copy tests, as the player writes them: three item counts (_13, _16 and _19,
// each one changed digit from another) and twelve lock states (_10 to _21).
struct CopyStores {
    SGUserDefaultStore counts{"unused"};
    SGUserDefaultStore locks{"unused"};
    CopyStores() {
        counts.setInteger("KXP_Item_count_13", 5);
        counts.setInteger("KXP_Item_count_16", 7);
        counts.setInteger("KXP_Item_count_19", 9);
        for (int n = 10; n <= 21; ++n) {
            locks.setBool("KXP_Lock_" + std::to_string(n), n % 2 == 0);
        }
    }
};

// A key of one of those stores made another by its last byte (an empty from: none).
struct Copy {
    const SGUserDefaultStore* store;
    std::string from;
    std::string to;
    // The written bytes with that byte changed.
    std::string made(std::string written) const {
        if (!from.empty()) {
            written[written.find(from) + from.size() - 1] = to.back();
        }
        return written;
    }
};

// Item counts under the keys prefix + 1, 4, 7 ... 58 (as text: ..._10, _13, _16, _19, _22 ... _37,
// _4, _40, _43, _46, _49 ...), _13 holding 31337, _19 99051, _40 22026 and _43 23674, between the lock
// states and the version: 691 bytes in the first format with the prefix "KXP_Item_count_".
SGUserDefaultStore::Entries itemEntries(const std::string& prefix = "KXP_Item_count_") {
    SGUserDefaultStore store("unused");
    store.setString("KXP_LockStates", "World Lock:0;Arena:1");
    for (int n = 1; n <= 58; n += 3) {
        store.setInteger(prefix + std::to_string(n), n == 13 ? 31337 : n == 19 ? 99051 : n == 40 ? 22026 : n == 43 ? 23674 : n * 7919 % 100000);
    }
    store.setString("QV_Version", "1");
    return store.entries();
}

// Numbered inventory and item-count entries 1 to count between the lock states and the version (180
// make 10,687 bytes in the first format).
SGUserDefaultStore::Entries numberedEntries(int count) {
    SGUserDefaultStore store("unused");
    std::mt19937 random(3);
    store.setString("KXP_LockStates", "World Lock:0;Arena:1");
    store.setString("KXP_Scores", "World1:321.5 321.5 0 0 0 0 0 77 0");
    for (int n = 1; n <= count; ++n) {
        store.setInteger("KXP_Item_count_" + std::to_string(n), static_cast<std::int64_t>(random() % 100000));
        store.setString("KXP_Inventory_" + std::to_string(n), std::to_string(random() % 100) + ":1");
    }
    store.setString("QV_Version", "1");
    return store.entries();
}

// A first-format entry: "<kind> <key bytes> <value bytes>\n", the key, the value and "\n".
std::string firstFormatEntry(char kind, const std::string& key, const std::string& value) {
    return std::string(1, kind) + ' ' + std::to_string(key.size()) + ' ' + std::to_string(value.size()) + '\n' + key +
           value + '\n';
}

// The first format's header, the entries' bytes and a trailer of count entries whose checksum holds, or
// with two of its hex digits changed (spoiled: the bytes then read as damaged, not as a damaged trailer).
std::string firstFormatStore(const std::string& entries, std::size_t count, bool spoiled) {
    const std::string bytes = "KXUserDefaults 1\n" + entries;
    const uLong sum =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "end %zu %08lx\n", count,
                  static_cast<unsigned long>(spoiled ? sum ^ 0x11000000u : sum));
    return bytes + trailer;
}

// What the first format's salvage reads of the bytes.
struct FirstSalvage {
    SGUserDefaultStore::Entries entries;
    std::vector<std::string> undecided;
};

FirstSalvage salvageFirst(const std::string& bytes) {
    FirstSalvage read;
    bool exact = false;
    sg::userdefaults::salvageFirstFormat(bytes, read.entries, exact, &read.undecided);
    return read;
}

const PlacedEntry& placeOf(const std::vector<PlacedEntry>& placed, const std::string& key) {
    for (const PlacedEntry& entry : placed) {
        if (entry.name == key) {
            return entry;
        }
    }
    ADD_FAILURE() << key;
    return placed.front();
}

// The first undamaged entry (none of its bytes among changed) that the salvage of the bytes gives
// another value; empty when none. Losing one is no fault here.
std::string changedUndamaged(const SGUserDefaultStore::Entries& entries, const std::vector<PlacedEntry>& placed,
                             const std::string& bytes, const std::vector<std::size_t>& changed) {
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(bytes, salvaged);
    for (const PlacedEntry& entry : placed) {
        bool hit = false;
        for (std::size_t at : changed) {
            hit = hit || (at >= entry.start && at < entry.end);
        }
        const auto kept = salvaged.find(entry.name);
        if (!hit && kept != salvaged.end() && !kxtest::sameEntries({*kept}, {*entries.find(entry.name)})) {
            return entry.name;
        }
    }
    return "";
}

// A byte of an entry's key (value false) or value changed to another.
struct KeyByteChange {
    const char* entry;
    bool value;
    std::size_t at;
    char becomes;
};

// Keys read twice in the 691-byte store; real: the value the key must read, or 0 for none (neither
// copy kept).
TEST(SGUserDefaultFirstSalvage, AKeyReadTwiceIsSettledByTheKeysAroundItOrTheChecksumOrNotAtAll) {
    const SGUserDefaultStore::Entries entries = itemEntries();
    const std::string whole = serializeFormatOne(entries);
    ASSERT_EQ(whole.size(), 691u);
    const std::vector<PlacedEntry> placed = kxtest::placedEntries(entries, &serializeFormatOne);
    const struct {
        const char* what;
        std::vector<KeyByteChange> changes;
        const char* key;
        std::int64_t real;
    } cases[] = {
        {"_40 made _43 by one changed byte (two bits), no key between: the checksum names the damaged copy",
         {{"KXP_Item_count_40", false, 16, '3'}},
         "KXP_Item_count_43",
         23674},
        {"_43 made _40 the same way, the damaged copy the later one",
         {{"KXP_Item_count_43", false, 16, '0'}},
         "KXP_Item_count_40",
         22026},
        {"_40 made _46 and the value of _43, the key between, damaged: one key between does not decide, nor "
         "the checksum (two changed bytes)",
         {{"KXP_Item_count_40", false, 16, '6'}, {"KXP_Item_count_43", true, 0, 'x'}},
         "KXP_Item_count_46",
         0},
        {"_19 made _13 and _16 made _06, out of order with _10 before the pair: nothing decides",
         {{"KXP_Item_count_19", false, 16, '3'}, {"KXP_Item_count_16", false, 15, '0'}},
         "KXP_Item_count_13",
         0},
        {"_19 made _13 and _16's value damaged: _16 stands in order between _10 and _22, but alone",
         {{"KXP_Item_count_19", false, 16, '3'}, {"KXP_Item_count_16", true, 0, '-'}, {"KXP_Item_count_16", true, 1, '-'}},
         "KXP_Item_count_13",
         0},
        {"_19 made _13 and _16 made _11: in order between _10 and _22 on the later copy's side, as if _13 had "
         "been damaged instead; it never gives _13 the value of _19",
         {{"KXP_Item_count_19", false, 16, '3'}, {"KXP_Item_count_16", false, 16, '1'}},
         "KXP_Item_count_13",
         0},
        {"_40 made _49 and _43's value damaged: two keys between, _43 and _46, and damage touching one of them: "
         "the first copy real would take three changed bytes, which the damage could be",
         {{"KXP_Item_count_40", false, 16, '9'}, {"KXP_Item_count_43", true, 0, 'x'}},
         "KXP_Item_count_49",
         0},
        {"_40 made _49 and _10's value damaged: the same two keys between, and damage far from the pair: the "
         "first copy real would take four changed bytes (the later copy's key, _43, _46 and _10's value)",
         {{"KXP_Item_count_40", false, 16, '9'}, {"KXP_Item_count_10", true, 0, 'x'}},
         "KXP_Item_count_49",
         49 * 7919 % 100000},
        {"_40 made _46 and the values of _1, _10, _16 and _22 damaged, far from the pair: either copy real takes "
         "more than three changed bytes, beyond what a reading promises, so _43 between decides as it stands",
         {{"KXP_Item_count_40", false, 16, '6'}, {"KXP_Item_count_1", true, 0, 'x'},
          {"KXP_Item_count_10", true, 0, 'x'}, {"KXP_Item_count_16", true, 0, 'x'}, {"KXP_Item_count_22", true, 0, 'x'}},
         "KXP_Item_count_46",
         46 * 7919 % 100000},
        {"_37 made _46 and _10's value damaged: three keys between, _4, _40 and _43, all below it, name the later copy",
         {{"KXP_Item_count_37", false, 15, '4'}, {"KXP_Item_count_37", false, 16, '6'}, {"KXP_Item_count_10", true, 0, 'x'}},
         "KXP_Item_count_46",
         46 * 7919 % 100000},
        {"_19 made _13 and the values of _43, _49 and _55 damaged: either copy real takes more than three changed "
         "bytes (the later copy's key and the three values; or the first copy's key, _16 moved and the three "
         "values), so the one that takes fewer, the first, is real",
         {{"KXP_Item_count_19", false, 16, '3'},
          {"KXP_Item_count_43", true, 0, 'x'},
          {"KXP_Item_count_49", true, 0, 'x'},
          {"KXP_Item_count_55", true, 0, 'x'}},
         "KXP_Item_count_13",
         31337},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = whole;
        std::vector<std::size_t> changed;
        for (const KeyByteChange& change : c.changes) {
            const PlacedEntry& entry = placeOf(placed, change.entry);
            const std::size_t at = (change.value ? entry.key + std::string(change.entry).size() : entry.key) + change.at;
            bytes[at] = change.becomes;
            changed.push_back(at);
        }
        SGUserDefaultStore::Entries salvaged;
        SGUserDefaultStore::salvage(bytes, salvaged);
        if (c.real == 0) {
            EXPECT_EQ(salvaged.count(c.key), 0u) << salvaged[c.key].integer << ": neither copy is kept";
        } else {
            ASSERT_EQ(salvaged.count(c.key), 1u);
            EXPECT_EQ(salvaged.at(c.key).integer, c.real);
        }
        EXPECT_EQ(changedUndamaged(entries, placed, bytes, changed), "");
    }
}

// A key made another by one changed byte in small stores as the player writes them (_13, _16 and _19,
// each made another by its last digit; twelve lock states _10 to _21, _10 made _11), with the last
// line whole or damaged as rule 4 still finds it: any byte of its "end " changed to any other (a line
// end too: the line end after it is the file's last byte), its count's digits or the space after them
// changed to any other but a line end (the line would end before its checksum), its line end changed
// to any other byte, or cut off. The checksum's eight digits of that line tell the damaged copy,
// whatever else the line holds, and the other reads as written.
TEST(SGUserDefaultFirstSalvage, TheChecksumOfTheLastLineRuleFourFindsTellsTheDamagedCopy) {
    const CopyStores stores;
    const SGUserDefaultStore& counts = stores.counts;
    const SGUserDefaultStore& locks = stores.locks;
    std::vector<Copy> copies = {{&locks, "KXP_Lock_10", "KXP_Lock_11"}};
    for (const char* from : {"13", "16", "19"}) {
        for (const char* to : {"13", "16", "19"}) {
            if (from != to) {
                copies.push_back({&counts, std::string("KXP_Item_count_") + from, std::string("KXP_Item_count_") + to});
            }
        }
    }
    std::vector<std::string> failed;
    for (const Copy& copy : copies) {
        const std::string written = serializeFormatOne(copy.store->entries());
        const std::size_t lastLine = written.rfind("end ");
        const std::size_t checksumAt = written.size() - 9;
        const std::string changed = copy.made(written);
        ASSERT_EQ(copy.from.empty(), changed == written) << copy.from;
        std::vector<std::string> damaged = {changed, changed.substr(0, changed.size() - 1)};
        for (std::size_t at = lastLine; at < written.size(); ++at) {
            // The checksum's digits stay whole.
            if (at >= checksumAt && at + 1 < written.size()) {
                continue;
            }
            for (int byte = 0; byte < 256; ++byte) {
                const bool endsTheLineEarly = byte == '\n' && at >= lastLine + 4 && at < checksumAt;
                if (byte != static_cast<unsigned char>(written[at]) && !endsTheLineEarly) {
                    damaged.push_back(changed);
                    damaged.back()[at] = static_cast<char>(byte);
                }
            }
        }
        for (const std::string& bytes : damaged) {
            // Every other entry reads as written; the damaged one as written (one flipped bit that the
            // checksum names) or not at all.
            const FirstSalvage read = salvageFirst(bytes);
            bool asWritten = true;
            for (const auto& entry : copy.store->entries()) {
                const auto kept = read.entries.find(entry.first);
                asWritten = asWritten && (kept == read.entries.end() ? entry.first == copy.from
                                                                     : kxtest::sameEntries({*kept}, {entry}));
            }
            if (!asWritten) {
                failed.push_back(copy.from + " made " + copy.to + ": " + ::testing::PrintToString(bytes.substr(lastLine)));
            }
        }
    }
    EXPECT_EQ(failed.size(), 0u) << ::testing::PrintToString(
        std::vector<std::string>(failed.begin(), failed.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(failed.size(), 8))));
}

// One byte deleted from the last line or inserted into it, anywhere, costs no entry; beside a copy made
// by a changed key byte it gives no entry another value, and the checksum tells the copies apart
// wherever its eight digits and their line end stay the file's last bytes: rule 4 finds the line whose
// "end " lost or gained a byte (the "e" deleted once made the last entry's line end read as the last
// line's first byte), and rule 9 reads the checksum after a deleted count digit or space. A line end
// inserted between "end " and the checksum reads as a changed count byte does (no last line), and a
// byte after the line end leaves none at the file's end.
TEST(SGUserDefaultFirstSalvage, OneByteDeletedOrInsertedInTheLastLineCostsNoEntry) {
    const CopyStores stores;
    const SGUserDefaultStore& counts = stores.counts;
    const SGUserDefaultStore& locks = stores.locks;
    const std::vector<Copy> copies = {{&counts, "", ""},
                                      {&locks, "", ""},
                                      {&counts, "KXP_Item_count_13", "KXP_Item_count_19"},
                                      {&counts, "KXP_Item_count_19", "KXP_Item_count_13"},
                                      {&counts, "KXP_Item_count_16", "KXP_Item_count_19"},
                                      {&locks, "KXP_Lock_10", "KXP_Lock_11"},
                                      {&locks, "KXP_Lock_21", "KXP_Lock_20"}};
    std::vector<std::string> failed;
    std::size_t checked = 0;
    for (const Copy& copy : copies) {
        const std::string written = serializeFormatOne(copy.store->entries());
        const std::size_t lastLine = written.rfind("end ");
        const std::size_t checksumAt = written.size() - 9;
        const std::string changed = copy.made(written);
        ASSERT_EQ(copy.from.empty(), changed == written) << copy.from;
        // Each damaged store, and whether the copy must be told apart there.
        std::vector<std::pair<std::string, bool>> damaged;
        for (std::size_t at = lastLine; at < written.size(); ++at) {
            damaged.emplace_back(std::string(changed).erase(at, 1), at < checksumAt || at + 1 == written.size());
        }
        for (std::size_t at = lastLine; at <= written.size(); ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                const bool digitsWhole = at <= checksumAt && !(byte == '\n' && at > lastLine + 3);
                damaged.emplace_back(std::string(changed).insert(at, 1, static_cast<char>(byte)), digitsWhole);
            }
        }
        for (const auto& [bytes, toldApart] : damaged) {
            const FirstSalvage read = salvageFirst(bytes);
            bool kept = true;
            bool sameValues = true;
            for (const auto& entry : copy.store->entries()) {
                const auto found = read.entries.find(entry.first);
                if (entry.first == copy.from) {
                    continue;
                }
                kept = kept && found != read.entries.end();
                sameValues = sameValues && (found == read.entries.end() || kxtest::sameEntries({*found}, {entry}));
            }
            ++checked;
            if (!sameValues || (!kept && (copy.from.empty() || toldApart))) {
                failed.push_back((copy.from.empty() ? std::string("no copy") : copy.from + " made " + copy.to) + ": " +
                                 ::testing::PrintToString(bytes.substr(lastLine - 1)));
            }
        }
    }
    EXPECT_GT(checked, 7u * 4000u);
    EXPECT_EQ(failed.size(), 0u) << failed.size() << " " << ::testing::PrintToString(
        std::vector<std::string>(failed.begin(), failed.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(failed.size(), 8))));
}

// Rule 4 of several places that read as a last line takes the one that leaves every entry whole: after
// a note ending in a line end, with the "e" of "end " deleted, the note keeps its own line end; with
// that "e" changed to a line end, the last line starts at the changed byte.
TEST(SGUserDefaultFirstSalvage, TheLastLineLeavesTheEntryBeforeItWhole) {
    SGUserDefaultStore store("unused");
    store.setInteger("KXP_Item_count_13", 5);
    store.setString("KXP_Note", "first\nsecond\n");
    const std::string written = serializeFormatOne(store.entries());
    const std::size_t lastLine = written.rfind("end ");
    std::string deleted = written;
    deleted.erase(lastLine, 1);
    std::string changed = written;
    changed[lastLine] = '\n';
    EXPECT_EQ(sg::userdefaults::firstFormatLastLineAt(deleted), lastLine);
    EXPECT_EQ(sg::userdefaults::firstFormatLastLineAt(changed), lastLine);
    for (const std::string& bytes : {deleted, changed}) {
        EXPECT_TRUE(kxtest::sameEntries(salvageFirst(bytes).entries, store.entries())) << ::testing::PrintToString(bytes);
    }
}

// Past three changed bytes, a copy with no key between on its side is never taken for real, however
// much the other copy being real would take: KXP_M made KXP_K, and the kinds of KXP_C0, KXP_L0 and
// KXP_L2 damaged, each run touching neither KXP_M's copy nor a key between; KXP_L1 and KXP_L3 stand
// on the first copy's side, which takes three changed bytes. Nothing tells the copies apart.
TEST(SGUserDefaultFirstSalvage, ACopyWithNoKeyBetweenOnItsSideIsNotRealWhateverTheOtherTakes) {
    SGUserDefaultStore store("unused");
    for (const char* key : {"KXP_A", "KXP_C0", "KXP_L0", "KXP_L1", "KXP_L2", "KXP_L3"}) {
        store.setInteger(key, 5);
    }
    store.setInteger("KXP_K", 222);
    store.setInteger("KXP_M", 777);
    std::string bytes = serializeFormatOne(store.entries());
    bytes[bytes.find("KXP_M") + 4] = 'K';
    for (const char* key : {"KXP_C0", "KXP_L0", "KXP_L2"}) {
        bytes[bytes.rfind("i 6 1", bytes.find(key))] = 'Q';
    }
    const FirstSalvage read = salvageFirst(bytes);
    EXPECT_EQ(read.entries.count("KXP_K"), 0u) << read.entries.at("KXP_K").integer;
    EXPECT_EQ(read.undecided, std::vector<std::string>{"KXP_K"});
}

// A copy being real that takes at most three changed bytes, where the other takes more, is real though
// fewer keys between stand on its side: KXP_J0 made KXP_E0, KXP_G0 and KXP_H0 made KXP_C0 and KXP_D0
// (on the later copy's side, KXP_F0 alone on the first's), and the kinds of KXP_G5 and KXP_H5 damaged
// beside them. The first copy being real takes three (the later's key, KXP_C0 and KXP_D0, the runs
// touching those); the later being real four (the first's key, KXP_F0 and the two runs).
TEST(SGUserDefaultFirstSalvage, ACopyRealWithinThreeChangedBytesBeatsMoreKeysOnTheOtherSide) {
    SGUserDefaultStore store("unused");
    for (const char* key : {"KXP_B0", "KXP_F0", "KXP_G0", "KXP_G5", "KXP_H0", "KXP_H5", "KXP_K0"}) {
        store.setInteger(key, 5);
    }
    store.setInteger("KXP_E0", 222);
    store.setInteger("KXP_J0", 777);
    std::string bytes = serializeFormatOne(store.entries());
    for (const auto& [key, becomes] : std::vector<std::pair<std::string, char>>{{"KXP_G0", 'C'}, {"KXP_H0", 'D'}, {"KXP_J0", 'E'}}) {
        bytes[bytes.find(key) + 4] = becomes;
    }
    for (const char* key : {"KXP_G5", "KXP_H5"}) {
        bytes[bytes.rfind("i 6 1", bytes.find(key))] = 'Q';
    }
    const FirstSalvage read = salvageFirst(bytes);
    ASSERT_EQ(read.entries.count("KXP_E0"), 1u);
    EXPECT_EQ(read.entries.at("KXP_E0").integer, 222);
}

// A key holding a line end is no key between two copies: KXP_E0 twice, a stretch between them laid out
// as an entry whose key "KXP_C0\n" holds one, and damaged entries far before the pair. Counted, it
// would stand on the later copy's side and make that copy real (the first being real would take four
// changed bytes, the later three); it is not, and nothing tells the copies apart.
TEST(SGUserDefaultFirstSalvage, AKeyHoldingALineEndIsNoKeyBetweenCopies) {
    const std::string entries = "Q 6 1\nKXP_A05\n" + firstFormatEntry('i', "KXP_A5", "5") + "Q 6 1\nKXP_B05\n" +
                                firstFormatEntry('i', "KXP_B5", "5") + firstFormatEntry('i', "KXP_E0", "222") +
                                "s 7 1\nKXP_C0\nx\n" + firstFormatEntry('i', "KXP_E0", "777") +
                                firstFormatEntry('i', "KXP_K0", "5");
    const FirstSalvage read = salvageFirst(firstFormatStore(entries, 8, true));
    EXPECT_EQ(read.entries.count("KXP_E0"), 0u) << read.entries.at("KXP_E0").integer;
    EXPECT_EQ(read.undecided, std::vector<std::string>{"KXP_E0"});
    EXPECT_EQ(read.entries.count("KXP_K0"), 1u);
}

// Only the 32 keys read right after the first copy and the 32 read right before the later one weigh a
// pair: KXP_K is followed by 80 keys above it, then a note holding the text of 100 entries whose keys
// sort below it, its kind damaged (its text then reads as entries), and KXP_M made KXP_K: 32 keys
// stand on each side, and nothing tells the copies apart. Counted in full, the 100 keys below would
// outweigh the 80 above and make the later copy real.
TEST(SGUserDefaultFirstSalvage, OnlyThirtyTwoKeysOnEachSideOfAPairWeighIt) {
    SGUserDefaultStore store("unused");
    store.setInteger("KXP_K", 222);
    for (int n = 0; n < 80; ++n) {
        store.setInteger("KXP_L" + std::to_string(10 + n), n);
    }
    std::string note;
    for (int n = 0; n < 100; ++n) {
        note += firstFormatEntry('i', "KXP_B" + std::to_string(10 + n), "1");
    }
    store.setString("KXP_Lz", note);
    store.setInteger("KXP_M", 777);
    std::string bytes = serializeFormatOne(store.entries());
    bytes[bytes.rfind("s 6 ", bytes.find("KXP_Lz"))] = 'Q';
    bytes[bytes.find("KXP_M") + 4] = 'K';
    const FirstSalvage read = salvageFirst(bytes);
    EXPECT_EQ(read.entries.count("KXP_K"), 0u) << read.entries.at("KXP_K").integer;
    EXPECT_EQ(read.undecided, std::vector<std::string>{"KXP_K"});
}

// Loading the store of the case nothing decides, its item keys holding an escape byte: the damage line
// and then one line naming the key (escaped) and the damaged file's copy, which holds both copies;
// every other entry reads.
TEST(SGUserDefaultFirstSalvage, LoadNamesAKeyNothingSettlesAfterTheDamageLine) {
    const std::string prefix = "KXP_\x1b[7mItem_count_";
    const SGUserDefaultStore::Entries entries = itemEntries(prefix);
    const std::vector<PlacedEntry> placed = kxtest::placedEntries(entries, &serializeFormatOne);
    std::string bytes = serializeFormatOne(entries);
    const std::size_t nineteen = placeOf(placed, prefix + "19").key + prefix.size() + 1;
    const std::size_t sixteen = placeOf(placed, prefix + "16").key + prefix.size();
    ASSERT_EQ(bytes.substr(nineteen - 1, 2), "19");
    bytes[nineteen] = '3';
    bytes[sixteen] = '0';
    const kxtest::LoadedDamagedStore loaded(bytes);
    const SGUserDefaultStore& store = loaded.store;
    const std::string& log = loaded.log;
    EXPECT_FALSE(loaded.whole);
    ASSERT_FALSE(store.damagedCopyPath().empty()) << log;
    const std::size_t damage = log.find("[SGUserDefaultStore] " + loaded.path + " is damaged (");
    ASSERT_NE(damage, std::string::npos) << log;
    EXPECT_EQ(log.substr(log.find('\n', damage) + 1), loaded.undecidedLine("KXP_\\x1B[7mItem_count_13"));
    EXPECT_EQ(store.entries().count(prefix + "13"), 0u);
    for (const auto& [key, value] : entries) {
        if (key != prefix + "13" && key != prefix + "16" && key != prefix + "19") {
            const auto kept = store.entries().find(key);
            EXPECT_TRUE(kept != store.entries().end() && kxtest::sameEntries({*kept}, {{key, value}})) << key;
        }
    }
    std::ifstream copy(store.damagedCopyPath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), std::istreambuf_iterator<char>()), bytes)
        << "both copies of the key are in the damaged file's copy";
}

// In the 10,687-byte numbered store, bit 0 of byte 6693 flipped and the last checksum digit changed
// (by 9): flipping bit 6 of byte 3799, in the undamaged KXP_Inventory_56, also makes the checksum
// whole and the store read whole, so no bit is flipped back, and KXP_Inventory_56 keeps its value. The
// one flipped bit alone is refused too (that checksum digit would explain it as well): it is read as
// it is, every other entry as written. And a flipped bit of a key with a changed checksum digit
// (384 of them) never gives an undamaged entry another value.
TEST(SGUserDefaultFirstSalvage, AFlippedBitWithAChangedChecksumDigitIsNeverPutElsewhere) {
    const SGUserDefaultStore::Entries entries = numberedEntries(180);
    const std::vector<PlacedEntry> placed = kxtest::placedEntries(entries, &serializeFormatOne);
    const std::string whole = serializeFormatOne(entries);
    ASSERT_EQ(whole.size(), 10687u);
    const PlacedEntry& other = placeOf(placed, "KXP_Inventory_56");
    ASSERT_TRUE(other.start <= 3799 && 3799 < other.end);
    std::string flipped = whole;
    flipped[6693] = static_cast<char>(flipped[6693] ^ 0x01);
    std::string bytes = flipped;
    const std::size_t digit = whole.size() - 2;
    bytes[digit] = "0123456789abcdef"[std::stoi(whole.substr(digit, 1), nullptr, 16) ^ 9];
    std::string elsewhere = bytes;
    elsewhere[3799] = static_cast<char>(elsewhere[3799] ^ 0x40);
    SGUserDefaultStore::Entries read;
    ASSERT_TRUE(SGUserDefaultStore::parse(elsewhere, read, nullptr)) << "the other bit reads the store whole";
    EXPECT_EQ(changedUndamaged(entries, placed, bytes, {6693, digit}), "");
    EXPECT_EQ(kxtest::salvageFault(entries, placed, flipped, {6693}), "");

    std::mt19937 random(11);
    int changed = 0;
    std::string first;
    for (int sample = 0; sample < 384; ++sample) {
        const PlacedEntry& entry = placed[random() % placed.size()];
        const std::size_t at = entry.key + random() % entry.name.size();
        const int bit = static_cast<int>(random() % 8);
        const std::size_t place = whole.size() - 9 + random() % 8;
        std::string damaged = whole;
        damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
        const char was = damaged[place];
        do {
            damaged[place] = "0123456789abcdef"[random() % 16];
        } while (damaged[place] == was);
        const std::string fault = changedUndamaged(entries, placed, damaged, {at, place});
        if (!fault.empty() && ++changed == 1) {
            first = "byte " + std::to_string(at) + " bit " + std::to_string(bit) + ": " + fault;
        }
    }
    EXPECT_EQ(changed, 0) << first;
}

// A key length digit grown by exactly a neighbour's length (or its first line's), the neighbour's first
// line broken by another changed byte: the entry then reads whole over it, up to the next entry (or to
// a key that reads like the trailer). Nothing else reads there, so it is taken: its own key is read to
// another length, the one key read that was never written; every undamaged entry is kept as written.
TEST(SGUserDefaultFirstSalvage, ALengthGrownOverABrokenNeighbourReadsOnlyItsOwnKeyToAnotherLength) {
    const struct {
        const char* what;
        const char* key;
        const char* value;
        const char* length;
        std::size_t digit;
        char becomes;
        const char* neighbourKey;
        const char* neighbour;
        std::size_t broken;
        const char* misread;
    } cases[] = {
        // "s 14 20" made "s 24 20": 10 bytes more, the whole "hp" (10 bytes), whose line end became "y".
        {"over a whole neighbour", "KXP_LockStates", "World Lock:0;Arena:1", "s 14 20\nKXP_LockStates", 2, '2',
         "hp", "i 2 1\nhp", 5, "KXP_LockStatesWorld Lock"},
        // "s 10 12" made "s 16 12": 6 bytes more, the first line of "end run", whose space became "#".
        {"over a first line, before a key like the trailer", "KXP_Scores", "World1:321.5", "s 10 12\nKXP_Scores", 3,
         '6', "end run", "i 7 1\nend run", 3, "KXP_ScoresWorld1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SGUserDefaultStore store("unused");
        store.setString(c.key, c.value);
        store.setInteger(c.neighbourKey, 4);
        store.setInteger("level", 3);
        const SGUserDefaultStore::Entries entries = store.entries();
        const std::vector<PlacedEntry> placed = kxtest::placedEntries(entries, &serializeFormatOne);
        std::string bytes = serializeFormatOne(entries);
        const std::size_t length = bytes.find(c.length);
        const std::size_t neighbour = bytes.find(c.neighbour);
        ASSERT_NE(length, std::string::npos);
        ASSERT_NE(neighbour, std::string::npos);
        bytes[length + c.digit] = c.becomes;
        bytes[neighbour + c.broken] = static_cast<char>(bytes[neighbour + c.broken] ^ (c.broken == 3 ? 0x03 : 0x73));
        SGUserDefaultStore::Entries salvaged;
        SGUserDefaultStore::salvage(bytes, salvaged);
        ASSERT_EQ(salvaged.count("level"), 1u);
        EXPECT_EQ(salvaged.at("level").integer, 3);
        for (const auto& [key, value] : salvaged) {
            EXPECT_TRUE(key == "level" || key == c.misread) << key;
        }
        EXPECT_EQ(changedUndamaged(entries, placed, bytes, {length + c.digit, neighbour + c.broken}), "");
    }
}

// Thousands of copies of one key, each pair settled as the keys around it say: with three keys below it
// between every two copies, the later is real every time and the last copy is kept; with nothing
// between, nothing decides and neither is; and where the copy left after each pair in turn loses to an
// earlier one (the keys between K0 and K2 above the key outvote those below it, though each
// neighbouring pair's keys say later), none is. Every other entry reads as written.
TEST(SGUserDefaultFirstSalvage, ManyCopiesOfOneKeyAreSettledAsEachPairIs) {
    const std::size_t copies = 3000;
    std::string chain;
    std::string plain = firstFormatEntry('i', "a", "1");
    for (std::size_t n = 0; n < copies; ++n) {
        for (const char letter : {'a', 'b', 'c'}) {
            char below[32];
            std::snprintf(below, sizeof below, "KXP_Item_count_%05zu%c", n, letter);
            chain += firstFormatEntry('i', below, std::to_string(n));
        }
        chain += firstFormatEntry('i', "KXP_Item_count_z", std::to_string(n));
        plain += firstFormatEntry('i', "m", std::to_string(n));
    }
    chain += firstFormatEntry('i', "KXP_Item_count_y", "7");
    plain += firstFormatEntry('i', "z", "2");
    std::string crossed;
    for (const char* key : {"b", "m", "n", "o", "p", "c", "m", "e", "m", "z"}) {
        crossed += firstFormatEntry('s', key, key + std::to_string(crossed.size()));
    }
    const struct {
        const char* what;
        std::string bytes;
        const char* key;
        std::size_t others;
        const char* value;
    } cases[] = {
        {"three keys below it between every two copies", firstFormatStore(chain, 4 * copies + 1, false),
         "KXP_Item_count_z", 3 * copies + 1, "2999"},
        {"nothing between", firstFormatStore(plain, copies + 2, false), "m", 2, nullptr},
        {"each copy left loses to an earlier one", firstFormatStore(crossed, 10, false), "m", 7, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FirstSalvage read = salvageFirst(c.bytes);
        if (c.value) {
            ASSERT_EQ(read.entries.count(c.key), 1u);
            EXPECT_EQ(read.entries.at(c.key).integer, std::stoll(c.value));
            EXPECT_TRUE(read.undecided.empty());
        } else {
            EXPECT_EQ(read.entries.count(c.key), 0u);
            EXPECT_EQ(read.undecided, std::vector<std::string>{c.key});
        }
        EXPECT_EQ(read.entries.size() - read.entries.count(c.key), c.others);
    }
    const SGUserDefaultStore::Entries chained = salvageFirst(cases[0].bytes).entries;
    for (std::size_t n = 0; n < copies; n += 997) {
        char below[32];
        std::snprintf(below, sizeof below, "KXP_Item_count_%05zub", n);
        ASSERT_EQ(chained.count(below), 1u) << below;
        EXPECT_EQ(chained.at(below).integer, static_cast<std::int64_t>(n));
    }
}

// Thousands of first lines "i <key bytes> <value bytes>\n", one after another, whose keys reach over
// the lines after them to where one integer value of 200,000 bytes starts: every one reads that value
// (its keys hold line ends, so none is kept). The value's own entry is read as written where its text
// is an integer (leading zeros, a sign), and not at all where it is not; the entry after it reads too.
TEST(SGUserDefaultFirstSalvage, IntegerValuesOfManyFirstLinesSharingOneRunOfZerosReadAsTheirText) {
    const std::string zeros(200000, '0');
    const struct {
        std::string value;
        bool reads;
        std::int64_t integer;
    } cases[] = {
        {zeros + "42", true, 42},
        {zeros, true, 0},
        {"-" + zeros, true, 0},
        {"-" + zeros + "9223372036854775808", true, INT64_MIN},
        {zeros + "9223372036854775808", false, 0},
        {zeros + "7x", false, 0},
        {zeros + "-1", false, 0},
    };
    const std::size_t lines = 3000;
    const std::size_t slot = 24;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.substr(c.value.size() - 20));
        const std::string entry = firstFormatEntry('i', "k", c.value);
        // Each line fills a slot of its own; its key runs over the slots after it and the entry's first
        // line and key, to the entry's value.
        std::string block(lines * slot, '#');
        const std::size_t value = block.size() + entry.find('\n') + 2;
        for (std::size_t n = 0; n < lines; ++n) {
            std::string line;
            for (std::size_t digits = 1; line.empty() && digits <= 8; ++digits) {
                const std::size_t key = n * slot + 2 + digits + 1 + std::to_string(c.value.size()).size() + 1;
                const std::string length = std::to_string(value - key);
                if (length.size() == digits) {
                    line = "i " + length + ' ' + std::to_string(c.value.size()) + '\n';
                }
            }
            block.replace(n * slot, line.size(), line);
        }
        const std::string bytes = firstFormatStore(block + entry + firstFormatEntry('b', "z", "1"), 2, true);
        const FirstSalvage read = salvageFirst(bytes);
        EXPECT_EQ(read.entries.size(), c.reads ? 2u : 1u);
        EXPECT_EQ(read.entries.count("z"), 1u);
        ASSERT_EQ(read.entries.count("k"), c.reads ? 1u : 0u);
        if (c.reads) {
            EXPECT_EQ(read.entries.at("k").integer, c.integer);
        }
    }
}

// An entry whose value holds a line end, alone between the header and a spoiled trailer: "s 1 19", whose
// value "aaaaaaaaaaa\n" and seven more bytes would end at that line end with its length's 9 made 1.
// Whatever those bytes are (an entry or a first line one changed byte from whole, or further), the
// entry reads whole and nothing else does: it is read as written, a note like any other entry.
TEST(SGUserDefaultFirstSalvage, AValueHoldingALineEndIsReadAsWrittenWhereItReadsWhole) {
    const struct {
        const char* after;
        bool kept;
    } cases[] = {
        {"x 0 1\n1", true},  // the kind
        {"bx0 1\n1", true},  // the kind's space
        {"b 0x1\n1", true},  // the space between the lengths
        {"b 0 1x1", true},   // the line end
        {"b 0 x\n1", true},  // a length digit that is no digit
        {"b 0 5\n1", true},  // a length digit that reads another length
        {"b 011\nx", true},  // the space between the lengths a digit
        {"b 0 5x1", true},   // a first line alone, a length digit that is no digit
        {"x 0 5\n1", true},
        {"xx0 1\n1", true},
        {"x 011\n1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        const std::string value = std::string("aaaaaaaaaaa\n") + c.after;
        ASSERT_EQ(value.size(), 19u);
        const FirstSalvage read = salvageFirst(firstFormatStore(firstFormatEntry('s', "k", value), 1, true));
        ASSERT_EQ(read.entries.count("k"), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(read.entries.at("k").text, value);
        }
    }
}

// A note holding a line end between a score and a coin count, and a life count after them where
// lives.
SGUserDefaultStore::Entries noteBetweenIntegers(bool lives) {
    SGUserDefaultStore store("unused");
    store.setInteger("KXP_A_score", 1500);
    store.setString("KXP_B_note", "line1\nline2");
    store.setInteger("KXP_C_coins", 420);
    if (lives) {
        store.setInteger("KXP_D_lives", 3);
    }
    return store.entries();
}

// The note beside a neighbour damaged by one changed byte (its first line, key, value or line end), or
// by two (its key length and line end, so that the score read with its key length 13 made 33 would
// hold the note), is kept, every untouched entry as written. An empty key's value that is an entry's
// text, its length 10 made "1\n", is text that reads as a whole entry: that entry ("k") is not read,
// the damaged length's stretch starting where the text's entry would have to start.
TEST(SGUserDefaultFirstSalvage, ANoteHoldingALineEndBesideOneDamagedEntryIsKept) {
    SGUserDefaultStore text("unused");
    text.setString("", "s 1 3\nka\nb");
    text.setInteger("KXP_C_coins", 420);
    const SGUserDefaultStore::Entries stores[] = {noteBetweenIntegers(false), noteBetweenIntegers(true),
                                                  text.entries()};
    const struct {
        const char* what;
        std::size_t store;
        const char* text;
        std::vector<std::pair<std::size_t, char>> changes;
        const char* note;
        bool kept;
    } cases[] = {
        {"the score's kind", 0, "i 11 4\nKXP_A", {{0, 'x'}}, "KXP_B_note", true},
        {"the coins' kind", 0, "i 11 3\nKXP_C", {{0, 'x'}}, "KXP_B_note", true},
        {"the coins' kind, lives after them", 1, "i 11 3\nKXP_C", {{0, 'x'}}, "KXP_B_note", true},
        {"the coins' value length, lives after them", 1, "i 11 3\nKXP_C", {{5, '2'}}, "KXP_B_note", true},
        {"the score's key length", 0, "i 11 4\nKXP_A", {{3, '7'}}, "KXP_B_note", true},
        {"the score's key length made 41", 0, "i 11 4\nKXP_A", {{2, '4'}}, "KXP_B_note", true},
        {"the score's first line end", 0, "i 11 4\nKXP_A", {{6, ' '}}, "KXP_B_note", true},
        {"the score's value", 0, "1500\ns 10", {{2, 'x'}}, "KXP_B_note", true},
        {"the score's line end", 0, "1500\ns 10", {{4, '#'}}, "KXP_B_note", true},
        {"the coins' line end", 0, "420\nend", {{3, 'x'}}, "KXP_B_note", true},
        {"the score's key length and line end", 0, "i 11 4\nKXP_A", {{3, '7'}, {22, '#'}}, "KXP_B_note", true},
        {"the empty key's value length", 2, "s 0 10\n", {{5, '\n'}}, "k", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SGUserDefaultStore::Entries& entries = stores[c.store];
        const std::vector<PlacedEntry> placed = kxtest::placedEntries(entries, &serializeFormatOne);
        const std::string whole = serializeFormatOne(entries);
        const std::size_t at = whole.find(c.text);
        ASSERT_NE(at, std::string::npos);
        std::string bytes = whole;
        std::vector<std::size_t> changed;
        for (const auto& [offset, becomes] : c.changes) {
            bytes[at + offset] = becomes;
            changed.push_back(at + offset);
        }
        if (c.kept) {
            EXPECT_EQ(kxtest::salvageFault(entries, placed, bytes, changed), "");
        } else {
            EXPECT_EQ(salvageFirst(bytes).entries.count(c.note), 0u);
            EXPECT_EQ(changedUndamaged(entries, placed, bytes, changed), "");
        }
    }
}

// A string before a note, its last line end changed, and one digit of a later integer changed: the
// string read as written needs that one line end, and read with its key length 13 made 33 it would hold
// the note exactly at one changed byte too (its line end is the note's own). The note reads whole and
// is taken, as every untouched entry is.
TEST(SGUserDefaultFirstSalvage, ANoteIsKeptWhereTheStringBeforeItCouldHoldItAtAsFewChanges) {
    SGUserDefaultStore store("unused");
    store.setString("KXP_A", "abcdefghijklm");
    store.setString("KXP_B", "N!-)p\nBx");
    store.setString("KXP_C", "ok");
    store.setInteger("KXP_D", 4521);
    store.setBool("KXP_E", true);
    const SGUserDefaultStore::Entries entries = store.entries();
    const std::vector<PlacedEntry> placed = kxtest::placedEntries(entries, &serializeFormatOne);
    std::string bytes = serializeFormatOne(entries);
    const std::size_t lineEnd = placeOf(placed, "KXP_A").end - 1;
    const std::size_t digit = placeOf(placed, "KXP_D").end - 3;
    ASSERT_EQ(bytes[lineEnd], '\n');
    ASSERT_EQ(bytes[digit], '2');
    bytes[lineEnd] = '*';
    bytes[digit] = '7';
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(bytes, salvaged);
    for (const char* untouched : {"KXP_B", "KXP_C", "KXP_E"}) {
        ASSERT_EQ(salvaged.count(untouched), 1u) << untouched;
        EXPECT_TRUE(kxtest::sameEntries({*salvaged.find(untouched)}, {*entries.find(untouched)})) << untouched;
    }
    EXPECT_EQ(changedUndamaged(entries, placed, bytes, {lineEnd, digit}), "");
}

// Every single changed byte of the note's store, with and without the lives after it, each byte made
// every other value: no untouched entry is lost or read with another value, and no key is read that
// is not an entry's own (or the damaged entry's key with its changed byte).
TEST(SGUserDefaultFirstSalvage, EverySingleChangedByteKeepsEveryUntouchedEntry) {
    for (const bool lives : {false, true}) {
        SCOPED_TRACE(lives ? "lives after the coins" : "the note's store");
        const SGUserDefaultStore::Entries entries = noteBetweenIntegers(lives);
        const std::vector<PlacedEntry> placed = kxtest::placedEntries(entries, &serializeFormatOne);
        const std::string whole = serializeFormatOne(entries);
        int faults = 0;
        std::string first;
        for (std::size_t at = 0; at < whole.size(); ++at) {
            std::string bytes = whole;
            for (int becomes = 0; becomes < 256; ++becomes) {
                bytes[at] = static_cast<char>(becomes);
                if (bytes[at] == whole[at]) {
                    continue;
                }
                const std::string fault = kxtest::salvageFault(entries, placed, bytes, {at});
                if (!fault.empty() && ++faults == 1) {
                    first = "byte " + std::to_string(at) + " made " + std::to_string(becomes) + ": " + fault;
                }
            }
        }
        EXPECT_EQ(faults, 0) << first;
    }
}

// Thousands of entries "s 0 <length>\n" whose values hold line ends and reach the trailer, each
// joined to the whole entry before it and to the trailer, so that the lengths of each are tried
// digit by digit: the whole entries between them read as written, and none of them.
TEST(SGUserDefaultFirstSalvage, ManyValuesReachingTheTrailerOverWholeEntriesAreNotTaken) {
    const std::size_t count = 4000;
    std::vector<std::string> pieces;
    std::size_t after = 0;
    for (std::size_t n = count; n-- > 0;) {
        char key[48];
        std::snprintf(key, sizeof key, "KXP_Item_count_%05zu", n);
        const std::string whole = firstFormatEntry('i', key, std::to_string(n * 7919 % 100000));
        after += whole.size();
        const std::string line = "s 0 " + std::to_string(after - 1) + '\n';
        after += line.size();
        pieces.push_back(line + whole);
    }
    std::string entries;
    for (std::size_t n = pieces.size(); n-- > 0;) {
        entries += pieces[n];
    }
    const FirstSalvage read = salvageFirst(firstFormatStore(entries, 2 * count, true));
    EXPECT_EQ(read.entries.size(), count);
    EXPECT_EQ(read.entries.count(""), 0u);
    for (std::size_t n = 0; n < count; n += 333) {
        char key[32];
        std::snprintf(key, sizeof key, "KXP_Item_count_%05zu", n);
        ASSERT_EQ(read.entries.count(key), 1u) << key;
        EXPECT_EQ(read.entries.at(key).integer, static_cast<std::int64_t>(n * 7919 % 100000));
    }
}

// A store of the entries given as key, then value: a value of digits an integer, "true"/"false" a
// bool, anything else a string.
SGUserDefaultStore::Entries storeOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    SGUserDefaultStore store("unused");
    for (const auto& [key, value] : entries) {
        if (value == "true" || value == "false") {
            store.setBool(key, value == "true");
        } else if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
            store.setInteger(key, std::stoll(value));
        } else {
            store.setString(key, value);
        }
    }
    return store.entries();
}

// A byte changed where text of the store's bytes starts (found from the end for the last line's "\nend ").
struct TextChange {
    const char* text;
    std::size_t offset;
    char becomes;
};

// Makes each change in bytes, in order; changed (when given) gets the places changed. Fails where a
// change's text is not found or its byte already is what it becomes.
void applyChanges(std::string& bytes, const std::vector<TextChange>& changes,
                  std::vector<std::size_t>* changed = nullptr) {
    for (const TextChange& change : changes) {
        const std::string text = change.text;
        const std::size_t at = text == "\nend " ? bytes.rfind(text) : bytes.find(text);
        ASSERT_NE(at, std::string::npos) << text;
        ASSERT_NE(bytes[at + change.offset], change.becomes);
        bytes[at + change.offset] = change.becomes;
        if (changed != nullptr) {
            changed->push_back(at + change.offset);
        }
    }
}

// Notes beside damage that also reaches their neighbour's value or the last line, and entries between
// two damaged ones: each untouched entry is kept as written, and no key is read out of untouched bytes.
// The last line is found by its shape, whatever its checksum holds; a neighbour whose changed length
// reads it whole short of the note, to a line end of its own value, is read from its start; a length
// with a leading zero is one change from the lengths as written; a damaged length reaching over the
// last line to the file's end joins nothing there; a damaged length whose key runs on over the next
// entry's first line is not plain, though that entry joins its neighbours only through their damage;
// a damaged length whose key runs on over line ends to inside a note's damaged neighbour, or whose
// value runs on over whole entries exactly to the end of that neighbour's first line that another
// change broke, does not keep the note from joining through that neighbour; and the entry before a note, its length grown
// over the note to the end of the entry after it, whose first line another change broke (or on past
// it over whole entries, another note among them), is not taken as a string holding them: its length
// one digit shorter and that broken first line explain the bytes as well, and the notes are kept.
TEST(SGUserDefaultFirstSalvage, ANoteBesideDamageInANeighboursValueOrTheLastLineIsKept) {
    const SGUserDefaultStore::Entries lineEnds = storeOf({{"KXP_A", "1234"}, {"KXP_B", "x\ny"}, {"KXP_C", "p\nq"}});
    const SGUserDefaultStore::Entries lastInteger = storeOf({{"KXP_A", "1"}, {"KXP_B", "x\ny"}, {"KXP_C", "1234"}});
    const SGUserDefaultStore::Entries shortRead = storeOf({{"KXP_A", "1"}, {"KXP_B", "hh\nq"}, {"KXP_C", "p\nq"}});
    const SGUserDefaultStore::Entries twoDigits =
        storeOf({{"KXP_A_note", "63203"}, {"KXP_B_note", "qq\nzzzzz\nqq"}, {"KXP_C", "ooooo\nee"}});
    const SGUserDefaultStore::Entries overTheEnd =
        storeOf({{"KXP_A", "iiiiiiiiiiiii"}, {"KXP_B", "y\ngg"}, {"KXP_C_note", "false"}});
    const SGUserDefaultStore::Entries flags =
        storeOf({{"KXP_A", "7"}, {"KXP_Flag_595118cmrtvtx", "true"}, {"KXP_Flag_611302", "true"},
                 {"KXP_Flag_642144prpovvh", "false"}, {"KXP_Flag_666417", "r "}});
    const SGUserDefaultStore::Entries inventory =
        storeOf({{"KXP_Inventory_863666", "1492510"}, {"KXP_Inventory_888097", "5(R!ZGVy\nUvJMWKO\nCv9K?\n47zy"},
                 {"KXP_Inventory_902333", "H?4U\nlrHrGfjxU"}, {"KXP_Inventory_916924", "true"},
                 {"KXP_Inventory_918625", "1j9._!2J,l\nBlg18\nW,_\nhq2yzuUP"},
                 {"KXP_Inventory_935179", "13203189674676"}});
    const SGUserDefaultStore::Entries scores =
        storeOf({{"KXP_Flag_181734", "V-O9Am_;Crkxye3N.tQHzbLmfH"}, {"KXP_Flag_84uiq", "false"},
                 {"KXP_Inventory_60", "true"}, {"KXP_Score_568889", "zH6R47lHKn7Zlr;3\nPi\n5"}});
    const SGUserDefaultStore::Entries checkpoint =
        storeOf({{"KXP_BzAMHCnZUTYi0f0PLVELIuNR", "H0pX fsgoa2he1__"}, {"KXP_Checkpoint_34", "TO57F\ndAQOcS/ha\nP/HOc"},
                 {"KXP_Flag_30", "3544444997909"}});
    const SGUserDefaultStore::Entries twoNotes =
        storeOf({{"KXP_A", "abcdefghijklm"}, {"KXP_B_note", "x\ny"}, {"KXP_C", "1234"}, {"KXP_D_note", "p\nqrs"},
                 {"KXP_E", "9"}});
    const SGUserDefaultStore::Entries lock =
        storeOf({{"KXP_Item_count_50", "jLLQO;.8QClAVGbhUBaNXmcm4f"}, {"KXP_Item_count_56", "false"},
                 {"KXP_Item_count_77", "false"}, {"KXP_KxQAKE4stcp_sylwHQZ2XD5dj", "YDE qGg.Rc"},
                 {"KXP_Lock_574224", "sta\n\n.w\nXpl0Ci9X"}});
    struct Case {
        std::string what;
        const SGUserDefaultStore::Entries* entries;
        std::vector<TextChange> changes;
    };
    std::vector<Case> cases = {
        {"A's value, the last line's first space", &lineEnds, {{"1234", 1, '9'}, {"\nend ", 4, '$'}}},
        {"A's value, the last line's second space", &lineEnds, {{"1234", 1, '9'}, {"\nend ", 6, '$'}}},
        {"B's value length read short, to its own line end", &shortRead, {{"s 5 4\nKXP_B", 4, '2'}}},
        {"B's key length given a leading zero, a checksum digit", &twoDigits,
         {{"s 10 11\nKXP_B", 2, '0'}, {"\nend ", 8, 'z'}}},
        {"A's value length reaching the file's end, C's key length", &overTheEnd,
         {{"s 5 13\n", 4, '6'}, {"b 10 1\n", 2, '5'}}},
        {"the second flag's key length 22 made 29 and its line end, the fourth flag's line end", &flags,
         {{"b 22 1\nKXP_Flag_595", 3, '9'}, {"cmrtvtx1\n", 8, ' '}, {"prpovvh0\n", 8, 'b'}}},
        {"a note's key length 20 made 70 to a bool's first line end, that bool's line end", &inventory,
         {{"s 20 27\nKXP_Inventory_888097", 2, '7'}, {"KXP_Inventory_9169241\n", 21, 'c'}}},
        {"the first value length 26 made 56 to the third entry's first line end, that entry's line end", &scores,
         {{"s 15 26\n", 5, '5'}, {"KXP_Inventory_601\n", 17, '7'}}},
        {"the first value length 16 made 96 over the note to the last entry's end, that entry's kind", &checkpoint,
         {{"s 28 16\n", 5, '9'}, {"i 11 13\n", 0, '\310'}}},
        {"A's value length 13 made 73 over both notes to E's start, C's kind between them", &twoNotes,
         {{"s 5 13\n", 4, '7'}, {"i 5 4\n", 0, 'x'}}},
        {"the first value length 26 made 86 over two bools to the note's neighbour's first line end, that "
         "neighbour's kind",
         &lock, {{"s 17 26\n", 5, '8'}, {"s 29 10\n", 0, 'z'}}},
    };
    for (std::size_t digit = 0; digit < 8; ++digit) {
        cases.push_back({"C's value, checksum digit " + std::to_string(digit), &lastInteger,
                         {{"1234", 2, 'x'}, {"\nend ", 7 + digit, 't'}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PlacedEntry> placed = kxtest::placedEntries(*c.entries, &serializeFormatOne);
        std::string bytes = serializeFormatOne(*c.entries);
        std::vector<std::size_t> changed;
        ASSERT_NO_FATAL_FAILURE(applyChanges(bytes, c.changes, &changed));
        EXPECT_EQ(kxtest::salvageFault(*c.entries, placed, bytes, changed), "");
    }
}

// A note after an untouched note, the entry before both its value length grown over them (to the last
// line, or to a damaged entry after them) with its own last line end changed: read as a string holding
// both notes it needs those two changes, and its length one digit shorter ends it at that changed line
// end, the entries after it reading whole one after another up to its grown end, so the two explain the
// bytes as well. It is not taken, and the note after the untouched one is kept as written.
TEST(SGUserDefaultFirstSalvage, ANoteAfterAnUntouchedNoteIsKeptWhereALengthGrownOverBothEndsAtAChangedLineEnd) {
    const SGUserDefaultStore::Entries toLastLine =
        storeOf({{"KXP_Inventory_859806", "F6/P!VCLEg)Ri- Z_cQz"}, {"KXP_Item_count_39", "3\nq\nnv"},
                 {"KXP_Item_count_61", "Q\n\n\n"}});
    const SGUserDefaultStore::Entries toDamagedEntry =
        storeOf({{"KXP_Checkpoint_206712", "/4-(,Z4i\n\nX/-"}, {"KXP_Checkpoint_38", "E\n7\nG,zdd\n"},
                 {"KXP_Flag_47x", "World Lock:0\n;Ar\nena:1\n"}, {"KXP_Item_count_74", "63"}});
    const struct {
        const char* what;
        const SGUserDefaultStore::Entries* entries;
        std::vector<TextChange> changes;
        const char* note;
    } cases[] = {
        {"20 made 80 to the last line", &toLastLine, {{"s 20 20\n", 5, '8'}, {"Z_cQz\n", 5, ' '}},
         "KXP_Item_count_61"},
        {"13 made 93 to an integer whose line end is changed", &toDamagedEntry,
         {{"s 21 13\n", 5, '9'}, {"X/-\n", 3, '7'}, {"KXP_Item_count_7463\n", 19, '\331'}}, "KXP_Flag_47x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PlacedEntry> placed = kxtest::placedEntries(*c.entries, &serializeFormatOne);
        std::string bytes = serializeFormatOne(*c.entries);
        std::vector<std::size_t> changed;
        ASSERT_NO_FATAL_FAILURE(applyChanges(bytes, c.changes, &changed));
        const FirstSalvage read = salvageFirst(bytes);
        const auto note = read.entries.find(c.note);
        ASSERT_NE(note, read.entries.end());
        EXPECT_TRUE(kxtest::sameEntries({*note}, {*c.entries->find(c.note)}));
        EXPECT_EQ(changedUndamaged(*c.entries, placed, bytes, changed), "");
    }
}

// Another entry's key made a note's by one changed byte, the note the last entry, and two changed bytes
// in the first line of the entry before the note: the two keys between the two copies stand below the
// key, as two keys moved by damage could, so they do not decide, nor does the checksum (three changed
// bytes): the note is lost, never read with the damaged copy's value.
TEST(SGUserDefaultFirstSalvage, ADamagedCopyOfTheLastNotesKeyWithTwoKeysBetweenIsLostNeverMisread) {
    const SGUserDefaultStore::Entries entries =
        storeOf({{"KXP_A", "uu\nhhhhhh\ncccc"}, {"KXP_B", "aaa\nee"}, {"KXP_C", "75190424"},
                 {"KXP_D_note", "99767864"}, {"KXP_E", "aa\neeee"}});
    std::string bytes = serializeFormatOne(entries);
    const std::size_t key = bytes.find("KXP_Baaa");
    const std::size_t line = bytes.find("i 10 8\nKXP_D");
    ASSERT_NE(key, std::string::npos);
    ASSERT_NE(line, std::string::npos);
    bytes[key + 4] = 'E';
    bytes[line + 2] = 'R';
    bytes[line + 6] = 'i';
    const FirstSalvage read = salvageFirst(bytes);
    EXPECT_EQ(read.entries.count("KXP_E"), 0u);
    EXPECT_EQ(read.undecided, std::vector<std::string>{"KXP_E"});
    EXPECT_EQ(read.entries.count("KXP_A") + read.entries.count("KXP_C"), 2u);
}

// A small store of three to five entries, at least one a note: keys "KXP_" and a letter, some with
// "_note" or "_count_total" after it (lengths of one and two digits), integers of up to 8 digits,
// bools, words of one letter repeated, and notes of two or three such words on lines of their own
// (no text shaped like an entry's first line).
SGUserDefaultStore::Entries smallStoreWithNotes(std::mt19937& random) {
    const char* const suffixes[] = {"", "", "_note", "_count_total"};
    // The letter is drawn before the length, whatever the compiler's order of arguments.
    const auto word = [&random](unsigned most) {
        const char letter = static_cast<char>('a' + random() % 26);
        return std::string(1 + random() % most, letter);
    };
    for (;;) {
        SGUserDefaultStore store("unused");
        bool note = false;
        const unsigned count = 3 + random() % 3;
        for (unsigned n = 0; n < count; ++n) {
            const std::string key = std::string("KXP_") + static_cast<char>('A' + n) + suffixes[random() % 4];
            switch (random() % 4) {
            case 0:
                store.setInteger(key, static_cast<std::int64_t>(random() % (random() % 2 == 0 ? 100000 : 100000000)));
                break;
            case 1:
                store.setBool(key, random() % 2 == 0);
                break;
            case 2: {
                std::string value = word(6);
                for (unsigned lines = 1 + random() % 2; lines > 0; --lines) {
                    value += '\n' + word(6);
                }
                store.setString(key, value);
                note = true;
                break;
            }
            default:
                store.setString(key, word(14));
            }
        }
        if (note) {
            return store.entries();
        }
    }
}

// What the salvage of a small store with two or three changed bytes anywhere got wrong against the
// promise, empty when nothing: a key read that is no entry's own and starts in no damaged entry's
// bytes, or holds a line end; an untouched entry read with another value; an untouched entry lost, but where
// a changed byte made another entry's key its key, or where it is a note and the damage on a side of
// it lies in more than the one entry next to it, in two or more bytes of that entry's first line and
// last line end, or in the last line's "end " and, besides, in another byte of it or in the space
// before its checksum or its line end; or where the entry before it, with one byte of its first line
// changed, reads as a string whose value holds the note (as a changed length of its reaching over the
// note would).
std::string brokenPromise(const SGUserDefaultStore::Entries& entries, const std::vector<PlacedEntry>& placed,
                          const std::string& bytes, const std::vector<std::size_t>& changed) {
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(bytes, salvaged);
    const auto changesIn = [&changed](std::size_t from, std::size_t to) {
        return static_cast<std::size_t>(std::count_if(changed.begin(), changed.end(),
                                                      [&](std::size_t at) { return at >= from && at < to; }));
    };
    const auto untouched = [&](std::size_t index) { return changesIn(placed[index].start, placed[index].end) == 0; };
    const auto lineChanges = [&](std::size_t index) {
        return changesIn(placed[index].start, placed[index].key) + changesIn(placed[index].end - 1, placed[index].end);
    };
    const std::size_t last = bytes.size() - 15 - (std::to_string(entries.size()).size() - 1);
    const bool lastLineHolds =
        changesIn(last, last + 4) == 0 ||
        (changesIn(last, last + 4) == 1 && changesIn(bytes.size() - 10, bytes.size() - 9) + changesIn(bytes.size() - 1, bytes.size()) == 0);
    bool keyMadeAnother = false;
    for (std::size_t at : changed) {
        keyMadeAnother = keyMadeAnother || kxtest::changesKeyIntoAnother(entries, placed, bytes, at);
    }
    for (const auto& [key, value] : salvaged) {
        bool damagedBytes = false;
        for (std::size_t index = 0; index < placed.size(); ++index) {
            damagedBytes = damagedBytes || (!untouched(index) && bytes.find(key, placed[index].start) < placed[index].end);
        }
        if (key.find('\n') != std::string::npos || (entries.count(key) == 0 && !damagedBytes)) {
            return "a key read out of no damaged entry: " + key;
        }
    }
    for (std::size_t index = 0; index < placed.size(); ++index) {
        const PlacedEntry& entry = placed[index];
        if (!untouched(index)) {
            continue;
        }
        const auto kept = salvaged.find(entry.name);
        if (kept != salvaged.end()) {
            if (!kxtest::sameEntries({*kept}, {*entries.find(entry.name)})) {
                return entry.name + " given another value";
            }
            continue;
        }
        if (keyMadeAnother) {
            continue;
        }
        if (entries.at(entry.name).text.find('\n') == std::string::npos) {
            return entry.name + " lost";
        }
        const bool left = index == 0 || untouched(index - 1) || (lineChanges(index - 1) <= 1 && (index == 1 || untouched(index - 2)));
        const std::size_t after = placed.size() - 1 - index;
        const bool right = after == 0 ? lastLineHolds
                                      : untouched(index + 1) ||
                                            (lineChanges(index + 1) <= 1 && (after == 1 ? lastLineHolds : untouched(index + 2)));
        bool holding = false;
        if (index > 0 && lineChanges(index - 1) == 1) {
            const PlacedEntry& before = placed[index - 1];
            std::string other = bytes;
            for (std::size_t at = before.start; at < std::min(before.start + 40, entry.start) && !holding; ++at) {
                for (int becomes = 0; becomes < 256 && !holding; ++becomes) {
                    other[at] = static_cast<char>(becomes);
                    sg::userdefaults::Span span;
                    holding = other[before.start] == 's' &&
                              sg::userdefaults::readSpan(other, before.start, span, nullptr) == nullptr &&
                              span.end == entry.end && span.key + span.keyLength <= entry.start;
                }
                other[at] = bytes[at];
            }
        }
        if (left && right && !holding) {
            return entry.name + " lost beside damage it is kept through";
        }
    }
    return "";
}

// Two or three bytes changed at random anywhere in 12,000 small stores with notes, each made another
// byte, half of the time one the format uses ("0" to "9", a space, a line end, a kind, "e", "n", "d"):
// what the salvage reads keeps the promise (see brokenPromise).
TEST(SGUserDefaultFirstSalvage, RandomDamageOfSmallStoresWithNotesKeepsThePromise) {
    std::mt19937 random(86);
    const std::string formatBytes = "0123456789 \nbisend";
    int faults = 0;
    std::string first;
    for (int sample = 0; sample < 12000; ++sample) {
        const SGUserDefaultStore::Entries entries = smallStoreWithNotes(random);
        const std::vector<PlacedEntry> placed = kxtest::placedEntries(entries, &serializeFormatOne);
        const std::string whole = serializeFormatOne(entries);
        std::string bytes = whole;
        std::vector<std::size_t> changed;
        for (unsigned count = 2 + random() % 2; changed.size() < count;) {
            const std::size_t at = random() % whole.size();
            if (std::find(changed.begin(), changed.end(), at) != changed.end()) {
                continue;
            }
            do {
                bytes[at] = random() % 2 == 0 ? static_cast<char>(random() % 256) : formatBytes[random() % formatBytes.size()];
            } while (bytes[at] == whole[at]);
            changed.push_back(at);
        }
        const std::string fault = brokenPromise(entries, placed, bytes, changed);
        if (!fault.empty() && ++faults <= 3) {
            first += "sample " + std::to_string(sample) + ": " + fault + "\n";
        }
    }
    EXPECT_EQ(faults, 0) << first;
}

// A note whose value holds the text of two whole entries, one copying KXP_E with another value and
// one of a key never written, then one changed byte, in the note's kind or in another entry far from
// it: the text reads as whole entries and beats the note, which is lost. KXP_Z is read with the
// text's value; KXP_E is read twice. Where the note's kind is damaged, the keys between the copies
// (KXP_C and KXP_D below it) and the note's bytes left unread name the later copy real: the text's copy
// being real would take a changed byte for the later copy's key, one for each of KXP_C and KXP_D, and
// one for that damage. Where D's value is damaged instead, the note still reads whole, so the bytes it
// holds are no damage; the damage touches KXP_D, and three changed bytes could make the text's copy
// real: KXP_E is lost, never read with the text's value.
TEST(SGUserDefaultFirstSalvage, EntriesTextInsideANoteIsReadAsEntriesOnceTheStoreIsDamaged) {
    const std::vector<std::pair<std::string, std::string>> written = {
        {"KXP_A", "1"}, {"KXP_B_note", "saved:\ni 5 2\nKXP_E99\ni 5 2\nKXP_Z99\n"}, {"KXP_C", "42"},
        {"KXP_D", "7"}, {"KXP_E", "5"}};
    std::vector<std::pair<std::string, std::string>> withF = written;
    withF.emplace_back("KXP_F", "6");
    const SGUserDefaultStore::Entries stores[] = {storeOf(written), storeOf(withF)};
    const struct {
        const char* what;
        std::size_t store;
        TextChange change;
        const char* keys;
        std::vector<std::string> undecided;
    } cases[] = {
        {"the note's kind", 0, {"s 10 35", 0, 'x'}, "KXP_A KXP_C KXP_D KXP_E KXP_Z", {}},
        {"D's value", 0, {"KXP_D7", 5, 'x'}, "KXP_A KXP_C KXP_Z", {"KXP_E"}},
        {"D's value, KXP_F after KXP_E", 1, {"KXP_D7", 5, 'x'}, "KXP_A KXP_C KXP_F KXP_Z", {"KXP_E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SGUserDefaultStore::Entries& entries = stores[c.store];
        std::string bytes = serializeFormatOne(entries);
        const std::size_t at = bytes.find(c.change.text);
        ASSERT_NE(at, std::string::npos);
        bytes[at + c.change.offset] = c.change.becomes;
        const FirstSalvage read = salvageFirst(bytes);
        std::string keys;
        for (const auto& [key, value] : read.entries) {
            keys += (keys.empty() ? "" : " ") + key;
            if (key == "KXP_Z") {
                EXPECT_EQ(value.integer, 99);
            } else {
                EXPECT_TRUE(kxtest::sameEntries({{key, value}}, {*entries.find(key)})) << key;
            }
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(read.undecided, c.undecided);
    }
}

// A length grown over the first line of the untouched entry after it, and the line end of the entry
// after that broken, whose value holds text shaped as entries or first lines that reads whole and is
// joined to nothing, a copy of the untouched entry closing it (joined to the entry after), or a first
// line whose length runs on over the entries after it to their end: the untouched entry is joined on
// its right through that damaged entry to the next entry joined to something, to the end of that
// copy, or to the first of the entries that first line runs on over, so the grown length does not
// beat it. It is never given the
// value of a copy of it inside that value, and is kept where no such copy is read.
TEST(SGUserDefaultFirstSalvage, AnEntryAfterAGrownLengthJoinsPastTextInsideItsDamagedNeighbour) {
    const SGUserDefaultStore::Entries copy =
        storeOf({{"KXP_Checkpoint_938423", "U4V4jfeKpeLpN 2j!3By"}, {"KXP_Distance_215977", "quBvzhlu2xopm"},
                 {"KXP_Item_count_35", "4zGrKz8\ni 19 6\nKXP_Distance_215977521662\n"},
                 {"KXP_kHLYg03c2NcJF4sJrRIkSXnCpJ-", "76392"}});
    const SGUserDefaultStore::Entries closingCopy =
        storeOf({{"KXP_Distance_65", "a"}, {"KXP_Distance_95", "35"}, {"KXP_GE", "i 15 2\nKXP_Distance_9536"},
                 {"KXP_Item_count_7", "52"}});
    const SGUserDefaultStore::Entries firstLines = storeOf(
        {{"KXP_Flag_844729", ".aJnq2fTYNskKE8-dAM;)"}, {"KXP_Inventory_118397", "603727"},
         {"KXP_Inventory_24",
          "r\ni 15 602\ns 0 20\ni 19 889\n\ni 17 6\ns 12 \ns 7 413\n0\ns 2 5\n\ni 6 \ni 11 12\n1320\n\n\ni 11 "
          "1254\nb 6 1404\nb 5\ni 5 26\n 0\ns\ni 14 1033\n 13 26\n\ns 13 6\n\ns 2 b 5 282\n10\ni 14 164\n\nb\nb 5 "
          "1s 11 0\n303\n 19 866\n\nb 5 0\n\ns 2 0\nb 10 8\ns 2 13\ns 0 1182\n"},
         {"KXP_Inventory_44wacjw59", "2"}});
    const SGUserDefaultStore::Entries overNext =
        storeOf({{"KXP_AkoWbqsjoE3QhqvgSQ7Mf_T3AU", "true"}, {"KXP_Distance_578396", "false"},
                 {"KXP_Flag_634537", ":tp4 auX: VJ\ni 1 291\nbs 4 33\n 19 132\n"}, {"KXP_Inventory_269841", "true"}});
    const struct {
        const char* what;
        const SGUserDefaultStore::Entries* entries;
        std::vector<TextChange> changes;
        const char* untouched;
        bool kept;
    } cases[] = {
        {"a copy of the entry in the next value, whose kind is broken", &copy,
         {{"s 21 20\n", 6, '8'}, {"2j!3By\n", 6, '^'}, {"s 17 41\n", 0, '\xd0'}}, "KXP_Distance_215977", false},
        {"a copy of the entry closing the next value, whose kind is broken", &closingCopy,
         {{"s 15 1\n", 5, '8'}, {"_65a\n", 4, '4'}, {"s 6 24\n", 0, '#'}}, "KXP_Distance_95", false},
        {"first lines in the next value, whose line end is broken", &firstLines,
         {{"s 15 21\n", 6, '8'}, {"dAM;)\n", 5, 'i'}, {"s 0 1182\n\n", 9, 'm'}}, "KXP_Inventory_118397", true},
        {"a first line in the next value running on over the entry after it, whose line end is broken", &overNext,
         {{"b 30 1\n", 3, '7'}, {"T3AU1\n", 5, '\267'}, {" 19 132\n\n", 8, 'i'}}, "KXP_Distance_578396", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = serializeFormatOne(*c.entries);
        ASSERT_NO_FATAL_FAILURE(applyChanges(bytes, c.changes));
        const FirstSalvage read = salvageFirst(bytes);
        const auto untouched = read.entries.find(c.untouched);
        if (c.kept || untouched != read.entries.end()) {
            ASSERT_NE(untouched, read.entries.end());
            EXPECT_TRUE(kxtest::sameEntries({*untouched}, {*c.entries->find(c.untouched)}));
        }
    }
}

// Only the last line damaged (one byte of it changed): every entry reads whole one after another,
// so each is read as written, even a note whose value holds text shaped like an entry (KXP_A's value
// reads "s 5 1\nKXP_Zq" as an entry KXP_Z that was never written, which a reading of the damaged
// file's shapes would take, losing KXP_A).
TEST(SGUserDefaultFirstSalvage, OnlyTheLastLineDamagedReadsEveryEntryAsWritten) {
    const SGUserDefaultStore::Entries entries = storeOf({{"KXP_A", "ab\ns 5 1\nKXP_Zq"}, {"KXP_B", "42"}});
    const std::string written = serializeFormatOne(entries);
    ASSERT_EQ(written.substr(0, written.rfind("end ")),
              "KXUserDefaults 1\ns 5 15\nKXP_Aab\ns 5 1\nKXP_Zq\ni 5 2\nKXP_B42\n");
    const std::size_t last = written.rfind("end ");
    const struct {
        const char* what;
        std::size_t offset;  // into the last line
    } cases[] = {{"a checksum digit", 7}, {"the count", 4}, {"the n of end", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = written;
        char& changed = bytes[last + c.offset];
        changed = changed == '3' ? '4' : changed == 'n' ? 'm' : '3';
        ASSERT_NE(bytes, written);
        SGUserDefaultStore::Entries read;
        bool exact = false;
        sg::userdefaults::salvageFirstFormat(bytes, read, exact);
        EXPECT_TRUE(kxtest::sameEntries(read, entries)) << read.size() << " entries, KXP_Z read: " << read.count("KXP_Z");
        EXPECT_TRUE(exact);
    }
}

} // namespace

// An entry whose key holds a line end (a file not written by the player), one digit of its value
// length changed, between two whole entries: its key read back would hold a line end, so no mend reads
// it, though that one change would make the count and checksum of the last line whole. It is lost, the
// entries around it read as written.
TEST(SGUserDefaultFirstSalvage, AnEntryWhoseKeyHoldsALineEndIsNotMendedBack) {
    std::string bytes = firstFormatStore(firstFormatEntry('i', "KXP_A", "12") + firstFormatEntry('s', "KXP_K\nnote", "hello") +
                                             firstFormatEntry('i', "KXP_Z", "7"),
                                         3, false);
    const std::size_t length = bytes.find("s 10 5\n");
    ASSERT_NE(length, std::string::npos);
    bytes[length + 5] = '6';
    const FirstSalvage read = salvageFirst(bytes);
    EXPECT_EQ(read.entries.count("KXP_K\nnote"), 0u);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries.at("KXP_A").integer, 12);
    EXPECT_EQ(read.entries.at("KXP_Z").integer, 7);
}

// A note holding the line "s 0 15", two bytes of its value changed (the line end before that line and
// a byte after it), and the key of the entry after it damaged: that line reads whole over the rest of
// the note and that entry to the last line, and read with its value length "03" it would end where
// that entry starts, explaining the note's bytes before it as damage. Lengths have no leading zeros,
// so that is no mend: the note, which reads whole, is read with its value as it reads.
TEST(SGUserDefaultFirstSalvage, ALineInANoteIsNotMendedToALengthWithALeadingZero) {
    std::string bytes = firstFormatStore(firstFormatEntry('i', "KAkkkkkkk", "8") +
                                             firstFormatEntry('s', "KBkkkkk", "vvv\ns 0 15\nww") +
                                             firstFormatEntry('b', "KCkkk", "1"),
                                         3, false);
    bytes.replace(bytes.find("vvv\ns 0 15\nww"), 13, "vvv\xa3s 0 15\nw4");
    bytes[bytes.find("\nKCkkk1") + 1] = '9';
    const FirstSalvage read = salvageFirst(bytes);
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries.at("KAkkkkkkk").integer, 8);
    ASSERT_EQ(read.entries.count("KBkkkkk"), 1u);
    EXPECT_EQ(read.entries.at("KBkkkkk").text, "vvv\xa3s 0 15\nw4");
    EXPECT_EQ(read.entries.count("9Ckkk"), 1u);
}
