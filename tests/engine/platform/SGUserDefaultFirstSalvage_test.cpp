// The first format's salvage of a key read twice (damage turned one key into another), of one
// flipped bit and of a length reaching over a neighbour: a copy is taken only where the keys around
// the pair or the checksum single it out, and a reading that damage explains as well is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/SGUserDefaultStore.h"
#include "tests/support/LoadedDamagedStore.h"
#include "tests/support/SameUserDefaultEntries.h"
#include "tests/support/UserDefaultSalvageCheck.h"
#include "tests/support/UserDefaultsFormatOne.h"

using kxtest::PlacedEntry;
using kxtest::serializeFormatOne;
using sg::SGUserDefaultStore;

namespace {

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
        {"_40 made _46 and the value of _43, the key between, damaged: _43 still counts",
         {{"KXP_Item_count_40", false, 16, '6'}, {"KXP_Item_count_43", true, 0, 'x'}},
         "KXP_Item_count_46",
         46 * 7919 % 100000},
        {"_19 made _13 and _16 made _06, out of order with _10 before the pair: nothing decides",
         {{"KXP_Item_count_19", false, 16, '3'}, {"KXP_Item_count_16", false, 15, '0'}},
         "KXP_Item_count_13",
         0},
        {"_19 made _13 and _16's value damaged too: _16 counts, in order between _10 and _22",
         {{"KXP_Item_count_19", false, 16, '3'}, {"KXP_Item_count_16", true, 0, '-'}, {"KXP_Item_count_16", true, 1, '-'}},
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
// line broken by another changed byte: the entry then reads whole over it, joined to the next entry
// (or to a key that reads like the trailer), its value holding its own line end. One changed length
// digit and one changed byte explain that as well as the entry as written: it is not taken, and no
// key is read out of damage; every undamaged entry is kept.
TEST(SGUserDefaultFirstSalvage, ALengthGrownOverABrokenNeighbourReadsNoKey) {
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
        EXPECT_EQ(salvaged.count(c.misread), 0u);
        EXPECT_EQ(kxtest::salvageFault(entries, placed, bytes, {length + c.digit, neighbour + c.broken}), "");
    }
}

} // namespace
