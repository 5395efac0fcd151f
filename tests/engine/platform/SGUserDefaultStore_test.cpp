#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "engine/platform/SGUserDefaultStore.h"
#include "tests/support/SameUserDefaultEntries.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UserDefaultSalvageCheck.h"

using kxtest::placedEntries;
using kxtest::salvageFault;
using sg::SGUserDefaultStore;

namespace {

SGUserDefaultStore::Entries sampleEntries() {
    SGUserDefaultStore store("unused");
    store.setBool("flag", true);
    store.setInteger("min", INT64_MIN);
    store.setInteger("max", INT64_MAX);
    store.setString("", "empty key");
    store.setString("odd key\nend 0 00000000\n", std::string("nul\0and\nnewline", 15));
    store.setString("long", std::string(100000, 'x'));
    return store.entries();
}

} // namespace

TEST(SGUserDefaultStore, SerializedEntriesParseBackExactly) {
    const SGUserDefaultStore::Entries entries = sampleEntries();
    SGUserDefaultStore::Entries parsed;
    std::string reason;
    ASSERT_TRUE(SGUserDefaultStore::parse(SGUserDefaultStore::serialize(entries), parsed, &reason)) << reason;
    EXPECT_TRUE(kxtest::sameEntries(parsed, entries));
    ASSERT_TRUE(SGUserDefaultStore::parse(SGUserDefaultStore::serialize({}), parsed, &reason)) << reason;
    EXPECT_TRUE(parsed.empty());
}

TEST(SGUserDefaultStore, EveryTruncationAndAnyFlippedByteIsDetected) {
    SGUserDefaultStore store("unused");
    store.setBool("b", false);
    store.setInteger("i", 12345);
    store.setString("s", "text");
    const std::string bytes = SGUserDefaultStore::serialize(store.entries());
    SGUserDefaultStore::Entries parsed;
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(SGUserDefaultStore::parse(bytes.substr(0, length), parsed, nullptr)) << length;
        EXPECT_TRUE(parsed.empty());
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
        EXPECT_FALSE(SGUserDefaultStore::parse(damaged, parsed, nullptr)) << at;
    }
    EXPECT_FALSE(SGUserDefaultStore::parse(bytes + "x", parsed, nullptr));
}

// A store of four entries in the file order: a score text, a bool, an integer and a last string.
SGUserDefaultStore::Entries progressEntries() {
    SGUserDefaultStore store("unused");
    store.setString("KXP_Scores", "World1:115 115 0 0 0 0 0 0 0");
    store.setBool("flag", true);
    store.setInteger("level", 12);
    store.setString("zeta", "last");
    return store.entries();
}

std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string keys(const SGUserDefaultStore::Entries& entries) {
    std::string out;
    for (const auto& [key, value] : entries) {
        out += (out.empty() ? "" : " ") + key;
    }
    return out;
}

TEST(SGUserDefaultStore, SalvageKeepsEveryEntryADamagedFileStillHoldsWhole) {
    const std::string whole = SGUserDefaultStore::serialize(progressEntries());
    const std::size_t scores = whole.find("World1:115");
    const std::size_t flagValue = whole.find("flag1") + 4;
    const std::size_t levelKind = whole.find("i 5 2\nlevel");
    const std::size_t zeta = whole.find("s 4 4\nzeta");
    const std::size_t trailer = whole.find("end 4 ");
    auto flipped = [&whole](std::size_t at, char mask) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ mask);
        return bytes;
    };
    std::string otherChecksum = whole;
    const bool zeros = whole.compare(whole.size() - 9, 8, "00000000") == 0;
    otherChecksum.replace(whole.size() - 9, 8, zeros ? "11111111" : "00000000");
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
        const char* kept;
    } cases[] = {
        {"a letter of the header", flipped(3, 0x20), "unknown header", "KXP_Scores flag level zeta"},
        {"the header's line end", flipped(16, 0x04), "unknown header", "KXP_Scores flag level zeta"},
        {"a digit in a score", flipped(scores + 9, 0x01), "checksum does not match", "KXP_Scores flag level zeta"},
        {"a bool's value", flipped(flagValue, 0x02), "bad bool", "KXP_Scores flag level zeta"},
        {"an entry's kind", flipped(levelKind, 0x04), "bad entry", "KXP_Scores flag level zeta"},
        {"a key's length", flipped(levelKind + 2, 0x02), "cut short", "KXP_Scores flag level zeta"},
        {"the entry count", flipped(trailer + 4, 0x01), "entry count does not match", "KXP_Scores flag level zeta"},
        {"the checksum", otherChecksum, "checksum does not match", "KXP_Scores flag level zeta"},
        {"cut to nothing", "", "unknown header", ""},
        {"cut inside the header", whole.substr(0, 9), "unknown header", ""},
        {"cut after the header", whole.substr(0, 17), "cut short", ""},
        {"cut inside the last entry", whole.substr(0, zeta + 9), "cut short", "KXP_Scores flag level"},
        {"cut before the trailer", whole.substr(0, trailer), "cut short", "KXP_Scores flag level zeta"},
        {"cut inside the trailer", whole.substr(0, whole.size() - 3), "bad trailer", "KXP_Scores flag level zeta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SGUserDefaultStore::Entries parsed;
        std::string reason;
        EXPECT_FALSE(SGUserDefaultStore::parse(c.bytes, parsed, &reason));
        EXPECT_EQ(reason, c.reason);
        SGUserDefaultStore::Entries salvaged;
        const std::size_t count = SGUserDefaultStore::salvage(c.bytes, salvaged);
        EXPECT_EQ(count, salvaged.size());
        EXPECT_EQ(keys(salvaged), c.kept);
        // Each entry is its own; a changed byte the checksum pins reads as it was written.
        const SGUserDefaultStore::Entries original = progressEntries();
        for (const auto& [key, value] : salvaged) {
            EXPECT_TRUE(kxtest::sameEntries({{key, value}}, {{key, original.at(key)}})) << key;
        }
    }
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(whole, salvaged);
    EXPECT_TRUE(kxtest::sameEntries(salvaged, progressEntries())) << "a whole file gives what parse gives";
}

// Every single changed byte of a few small stores: every entry is salvaged with its own value, the
// changed byte read as it was written (the checksum pins it, or it is in the trailer), and no key
// takes a value from another entry's bytes. The stores hold keys one bit apart and a string value of
// lines that read as entries, one of them under a real key.
TEST(SGUserDefaultStore, SalvageAfterAnyChangedByteKeepsEveryUndamagedEntryWithItsOwnValue) {
    SGUserDefaultStore progress("unused");
    progress.setString("KXP_Inventory_0", "12:3");
    progress.setString("KXP_Inventory_1", "13:1");
    progress.setInteger("KXP_Inventory_count", 2);
    progress.setString("KXP_LockStates", "World Lock:0");
    progress.setBool("KXP_removeAds", true);
    progress.setString("QV_Version", "1");
    SGUserDefaultStore shaped("unused");
    shaped.setString("KXP_LockStates", "World Lock:0");
    shaped.setString("a", "x\ns 14 3\nKXP_LockStatesbad\ni 1 1\nn5\ns 1 2\nzyz");
    shaped.setInteger("n", 7);
    shaped.setString("z", "s 1 1\nnq\n");
    // The last key holds the start of an entry whose value would reach over the trailer.
    SGUserDefaultStore reaching("unused");
    reaching.setInteger("count", 3);
    reaching.setBool("\xff\xffs 4 15\nnam", true);
    for (const SGUserDefaultStore::Entries& entries : {progress.entries(), shaped.entries(), reaching.entries()}) {
        const std::string whole = SGUserDefaultStore::serialize(entries);
        int faults = 0;
        std::string firstFaults;
        for (std::size_t position = 0; position < whole.size(); ++position) {
            for (int change = 1; change < 256; ++change) {
                std::string bytes = whole;
                bytes[position] = static_cast<char>(bytes[position] ^ change);
                SGUserDefaultStore::Entries salvaged;
                SGUserDefaultStore::salvage(bytes, salvaged);
                if (!kxtest::sameEntries(salvaged, entries) && ++faults <= 5) {
                    firstFaults += "byte " + std::to_string(position) + " ^ " + std::to_string(change) + ": read " +
                                   keys(salvaged) + "; " + salvageFault(entries, placedEntries(entries), bytes, {}) +
                                   "\n";
                }
            }
        }
        EXPECT_EQ(faults, 0) << firstFaults;
    }
}

// A store of 15 entries as the sample leaves it after a few runs, the World Lock bought.
SGUserDefaultStore::Entries sampleProgressEntries() {
    SGUserDefaultStore store("unused");
    store.setString("KXP_Character_0", "2:1");
    store.setString("KXP_Character_1", "5:0");
    store.setInteger("KXP_Characters_count", 2);
    store.setString("KXP_Inventory_0", "12:3");
    store.setInteger("KXP_Inventory_count", 1);
    store.setString("KXP_LockStates", "World Lock:0;Arena:1");
    store.setInteger("KXP_RefillPowerup_count", 0);
    store.setString("KXP_Scores", "World1:321.5 321.5 0 0 0 0 0 77 0;Gallery:48 48 0 0 0 0 0 9 0;"
                                  "<kxp_score_global>:321.5 369.5 0 0 0 0 0 86 0");
    store.setBool("KXP_muteBackgroundSound", false);
    store.setBool("KXP_muteEffectsSound", false);
    store.setInteger("KXP_selectedCharacter", 1);
    store.setBool("KXP_removeAds", false);
    store.setInteger("KXP_coins", 77);
    store.setString("PKX_Checkpoints", "World1:1200 0 0 0 0 -1");
    store.setString("QV_Version", "1");
    return store.entries();
}

// Every single changed byte of the sample's store grown to 2 KiB before its trailer reads as it was
// written, the checksum pinning it. One byte larger, a changed value byte that leaves the store whole
// but for the checksum is read as it is (the checksum can no longer tell it from a chance match of
// other damage), and every other entry as written.
TEST(SGUserDefaultStore, EveryChangedByteOfAStoreOfUpTo2KiBReadsAsWritten) {
    SGUserDefaultStore::Entries entries = sampleProgressEntries();
    std::string& notes = entries["PKX_Notes"].text;
    for (int attempt = 0; attempt < 3; ++attempt) {
        notes.resize(notes.size() + 2048 - SGUserDefaultStore::serialize(entries).rfind("end "), 'n');
    }
    const std::string whole = SGUserDefaultStore::serialize(entries);
    ASSERT_EQ(whole.rfind("end "), 2048u);
    std::mt19937 random(3);
    int faults = 0;
    std::string firstFaults;
    for (std::size_t position = 0; position < whole.size(); ++position) {
        for (int change : {0x01, 0x80, std::uniform_int_distribution<int>(2, 0x7f)(random)}) {
            std::string bytes = whole;
            bytes[position] = static_cast<char>(bytes[position] ^ change);
            SGUserDefaultStore::Entries salvaged;
            SGUserDefaultStore::salvage(bytes, salvaged);
            if (!kxtest::sameEntries(salvaged, entries) && ++faults <= 5) {
                firstFaults += "byte " + std::to_string(position) + " ^ " + std::to_string(change) + "\n";
            }
        }
    }
    EXPECT_EQ(faults, 0) << firstFaults;

    notes += 'n';
    std::string bytes = SGUserDefaultStore::serialize(entries);
    ASSERT_EQ(bytes.rfind("end "), 2049u);
    bytes[bytes.find("nnnn")] = 'N';
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(bytes, salvaged);
    notes[0] = 'N';
    EXPECT_TRUE(kxtest::sameEntries(salvaged, entries)) << keys(salvaged);
}

// Two damages, one of them a changed length digit (which may reach over whole neighbours): the other
// a changed checksum digit, the last bytes cut, any byte of the same entry or the next one, or any
// other changed byte (a fixed sample of them).
// No entry whose bytes are all there unchanged is lost or changed, and no key is read out of damage.
TEST(SGUserDefaultStore, SalvageAfterALengthDigitAndAnotherDamageKeepsEveryUndamagedEntry) {
    const SGUserDefaultStore::Entries entries = sampleProgressEntries();
    ASSERT_EQ(entries.size(), 15u);
    const std::string whole = SGUserDefaultStore::serialize(entries);
    const std::vector<kxtest::PlacedEntry> placed = placedEntries(entries);
    const std::size_t trailer = whole.rfind("end ");
    std::mt19937 random(65);
    int cases = 0;
    int faults = 0;
    std::string firstFaults;
    auto check = [&](const std::string& bytes, const std::vector<std::size_t>& changed, const std::string& what) {
        ++cases;
        const std::string fault = salvageFault(entries, placed, bytes, changed);
        if (!fault.empty() && ++faults <= 5) {
            firstFaults += what + ": " + fault + "\n";
        }
    };
    for (const kxtest::PlacedEntry& entry : placed) {
        for (std::size_t digit = entry.start + 2; digit + 1 < entry.key; ++digit) {
            if (whole[digit] == ' ') {
                continue;
            }
            for (char to = '0'; to <= '9'; ++to) {
                if (to == whole[digit]) {
                    continue;
                }
                std::string lengthChanged = whole;
                lengthChanged[digit] = to;
                const std::string what = entry.name + "'s length byte " + std::to_string(digit) + " made " + to;
                for (std::size_t at = trailer + 4; at + 1 < whole.size(); ++at) {
                    std::string bytes = lengthChanged;
                    bytes[at] = whole[at] == '0' ? '1' : '0';
                    check(bytes, {digit}, what + ", trailer byte " + std::to_string(at));
                }
                for (std::size_t cut = 1; cut <= 40; ++cut) {
                    check(lengthChanged.substr(0, whole.size() - cut), {digit}, what + ", cut by " + std::to_string(cut));
                }
                // Every byte of the entry and of the next one, its line ends among them; then bytes anywhere.
                const std::size_t near = &entry == &placed.back() ? entry.end : (&entry + 1)->end;
                for (std::size_t at = entry.start; at < near; ++at) {
                    std::string bytes = lengthChanged;
                    bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
                    if (at != digit && !kxtest::changesKeyIntoAnother(entries, placed, bytes, at)) {
                        check(bytes, {digit, at}, what + ", byte " + std::to_string(at));
                    }
                }
                for (int sample = 0; sample < 60;) {
                    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, whole.size() - 1)(random);
                    std::string bytes = lengthChanged;
                    bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
                    // Which of two entries read whole under one key is real, nothing but the checksum
                    // (which cannot pin two changes) tells.
                    if (at != digit && !kxtest::changesKeyIntoAnother(entries, placed, bytes, at)) {
                        check(bytes, {digit, at}, what + ", byte " + std::to_string(at));
                        ++sample;
                    }
                }
            }
        }
    }
    EXPECT_GT(cases, 70000);
    EXPECT_EQ(faults, 0) << "of " << cases << " cases:\n" << firstFaults;
}

// The case: the length 19 of "KXP_Inventory_count"'s key made 69, reaching over the lock
// states to the next entry's line end, and a digit of the Gallery's score changed.
TEST(SGUserDefaultStore, ALengthReachingOverTheLockStatesLosesToThem) {
    const SGUserDefaultStore::Entries entries = sampleProgressEntries();
    std::string bytes = SGUserDefaultStore::serialize(entries);
    const std::size_t length = bytes.find("i 19 1\nKXP_Inventory_count");
    ASSERT_NE(length, std::string::npos);
    bytes[length + 2] = '6';
    const std::size_t gallery = bytes.find("Gallery:48");
    bytes[gallery + 8] = '5';
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(bytes, salvaged);
    ASSERT_EQ(salvaged.count("KXP_LockStates"), 1u) << keys(salvaged);
    EXPECT_EQ(salvaged.at("KXP_LockStates").text, "World Lock:0;Arena:1");
    EXPECT_EQ(salvaged.size(), 14u) << keys(salvaged) << " (all but the entry of the damaged length)";
    EXPECT_EQ(salvageFault(entries, placedEntries(entries), bytes, {length + 2, gallery + 8}), "");
}

// A key whose bytes with its value read as an entry's first line ("b 4 " holding 1 reads as
// "b 4 1\n"), the next entry's length changed and a byte of the header too: the entry joined to the
// header is kept, not the lone look-alike that starts inside it.
TEST(SGUserDefaultStore, AnEntryJoinedToTheHeaderBeatsALookAlikeInsideIt) {
    SGUserDefaultStore store("unused");
    store.setBool("b 4 ", true);
    store.setBool("efauts 2", false);
    const SGUserDefaultStore::Entries entries = store.entries();
    std::string bytes = SGUserDefaultStore::serialize(entries);
    const std::size_t length = bytes.find("b 8 1\nefauts 2");
    ASSERT_NE(length, std::string::npos);
    bytes[length + 2] = '6';
    bytes[13] = 'B';
    EXPECT_EQ(salvageFault(entries, placedEntries(entries), bytes, {length + 2, 13}), "");
}

// One changed byte inside a value that the checksum pins reads as it was written.
TEST(SGUserDefaultStore, AValueByteTheChecksumPinsReadsAsItWasWritten) {
    const SGUserDefaultStore::Entries entries = sampleProgressEntries();
    const std::string whole = SGUserDefaultStore::serialize(entries);
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"World Lock:0", "World Lock:1"},
                                   {"KXP_coins77", "KXP_coins97"}}) {
        SCOPED_TRACE(to);
        std::string bytes = whole;
        bytes.replace(bytes.find(from), std::strlen(to), to);
        SGUserDefaultStore::Entries salvaged;
        SGUserDefaultStore::salvage(bytes, salvaged);
        EXPECT_TRUE(kxtest::sameEntries(salvaged, entries)) << keys(salvaged);
    }
}

// The sample's entries and numbered inventory, item-count and flag entries: count entries in all
// (100,000 make about 2.9 MB).
SGUserDefaultStore::Entries numberedProgressEntries(std::size_t count) {
    SGUserDefaultStore::Entries entries = sampleProgressEntries();
    std::mt19937 random(7);
    for (std::size_t n = 0; entries.size() < count; ++n) {
        const std::string number = std::to_string(n);
        SGUserDefaultStore::Value item;
        item.text = std::to_string(random() % 100) + ":" + std::to_string(random() % 10);
        entries.emplace("KXP_Inventory_" + number, item);
        SGUserDefaultStore::Value itemCount;
        itemCount.kind = SGUserDefaultStore::Kind::Integer;
        itemCount.integer = static_cast<std::int64_t>(random() % 100000);
        entries.emplace("KXP_Item_count_" + number, itemCount);
        SGUserDefaultStore::Value flag;
        flag.kind = SGUserDefaultStore::Kind::Bool;
        flag.boolean = random() % 2 == 1;
        entries.emplace("KXP_flag_" + number, flag);
    }
    while (entries.size() > count) {
        entries.erase(std::prev(entries.end()));
    }
    return entries;
}

// The store of 100,000 entries, made once for the tests that damage it.
const SGUserDefaultStore::Entries& hundredThousandEntries() {
    static const SGUserDefaultStore::Entries entries = numberedProgressEntries(100000);
    return entries;
}

// Two or three bytes changed at random in stores of 10,000 and 100,000 entries: no entry whose own
// bytes are unchanged is lost or given another value. (A changed byte that turns a key into another
// entry's key is left out: with one more change, nothing tells which of the two is real.)
TEST(SGUserDefaultStore, RandomDamageInALargeStoreChangesNoUndamagedEntry) {
    const SGUserDefaultStore::Entries tenThousand = numberedProgressEntries(10000);
    for (const auto& [store, cases] :
         {std::pair<const SGUserDefaultStore::Entries*, int>{&tenThousand, 40}, {&hundredThousandEntries(), 6}}) {
        const SGUserDefaultStore::Entries& entries = *store;
        const std::size_t count = entries.size();
        const std::string whole = SGUserDefaultStore::serialize(entries);
        const std::vector<kxtest::PlacedEntry> placed = placedEntries(entries);
        std::mt19937 random(static_cast<unsigned>(count));
        int checked = 0;
        int faults = 0;
        std::string firstFaults;
        for (int c = 0; c < cases; ++c) {
            std::string bytes = whole;
            std::vector<std::size_t> changed;
            bool ambiguous = false;
            while (changed.size() < static_cast<std::size_t>(2 + c % 2)) {
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, whole.size() - 1)(random);
                if (std::find(changed.begin(), changed.end(), at) != changed.end()) {
                    continue;
                }
                bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
                ambiguous = ambiguous || kxtest::changesKeyIntoAnother(entries, placed, bytes, at);
                changed.push_back(at);
            }
            if (ambiguous) {
                continue;
            }
            ++checked;
            const std::string fault = salvageFault(entries, placed, bytes, changed);
            if (!fault.empty() && ++faults <= 5) {
                firstFaults += std::to_string(changed.size()) + " bytes at " + std::to_string(changed[0]) + ", " +
                               std::to_string(changed[1]) + ": " + fault + "\n";
            }
        }
        EXPECT_GE(checked, cases * 3 / 4) << count;
        EXPECT_EQ(faults, 0) << count << " entries, of " << checked << " cases:\n" << firstFaults;
    }
}

// A changed key byte that turns a key into another entry's key, and a second change elsewhere (so no
// single byte makes the store whole): two entries read whole under one key. The one standing in the
// order of the keys between its neighbours is the real one, whether the damaged copy comes before it
// or after it, and every undamaged entry reads as written.
TEST(SGUserDefaultStore, AKeyChangedIntoAnotherLeavesTheRealEntryItsValue) {
    const SGUserDefaultStore::Entries entries = numberedProgressEntries(10000);
    const std::vector<kxtest::PlacedEntry> placed = placedEntries(entries);
    const std::string whole = SGUserDefaultStore::serialize(entries);
    const auto placeOf = [&placed](const std::string& key) {
        const auto found = std::find_if(placed.begin(), placed.end(),
                                        [&key](const kxtest::PlacedEntry& entry) { return entry.name == key; });
        EXPECT_NE(found, placed.end()) << key;
        return *found;
    };
    const struct {
        const char* damaged;
        std::size_t digit;
        char becomes;
        const char* real;
    } cases[] = {
        {"KXP_Item_count_1234", 2, '8', "KXP_Item_count_1284"}, // the damaged copy first
        {"KXP_Item_count_1284", 2, '3', "KXP_Item_count_1234"}, // the damaged copy after the real one
        {"KXP_flag_3001", 0, '1', "KXP_flag_1001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        ASSERT_EQ(entries.count(c.real), 1u);
        const kxtest::PlacedEntry damaged = placeOf(c.damaged);
        const std::size_t prefix = std::string(c.damaged).find_last_of('_') + 1;
        const std::size_t keyByte = damaged.key + prefix + c.digit;
        const std::size_t valueByte = placeOf("KXP_Inventory_2000").end - 2;
        std::string bytes = whole;
        bytes[keyByte] = c.becomes;
        bytes[valueByte] = bytes[valueByte] == '7' ? '8' : '7';
        ASSERT_EQ(bytes.substr(damaged.key, damaged.name.size()), c.real);
        EXPECT_EQ(salvageFault(entries, placed, bytes, {keyByte, valueByte}), "");
    }
}

// Two bytes changed in a store of 100,000 entries, after which one byte of the flag entry
// "KXP_flag_9120" (none of whose bytes changed) would make the checksum whole: that flag and every
// other undamaged entry are read as written.
TEST(SGUserDefaultStore, TwoChangedBytesOfALargeStoreLeaveEveryOtherEntryAsWritten) {
    const SGUserDefaultStore::Entries& entries = hundredThousandEntries();
    const std::string whole = SGUserDefaultStore::serialize(entries);
    ASSERT_EQ(whole.size(), 2859650u);
    std::string bytes = whole;
    bytes[1058787] = static_cast<char>(bytes[1058787] ^ 26);
    bytes[1604824] = static_cast<char>(bytes[1604824] ^ 15);
    EXPECT_EQ(salvageFault(entries, placedEntries(entries), bytes, {1058787, 1604824}), "");
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(bytes, salvaged);
    ASSERT_EQ(salvaged.count("KXP_flag_9120"), 1u);
    EXPECT_EQ(salvaged.at("KXP_flag_9120").boolean, entries.at("KXP_flag_9120").boolean);
}

// Two single bytes 145,212 bytes apart, the earlier one changed by 0xF8 and the later one by 0xA9, make
// the same difference to the checksum (the nearest such pair). One of two keys that far apart, "twinA"
// and "twin" with a last byte of 0xE8 (or 0xB9), is changed into the other, so two entries read whole
// under one key; changing either of those bytes back makes the checksum whole and the store read
// whole, and the checksum cannot tell which is real: neither is taken, and no entry is read under the
// key that the other change would make.
TEST(SGUserDefaultStore, NoRepairIsTakenWhereTwoSingleBytesMakeTheChecksumWhole) {
    const std::size_t distance = 145212;
    const struct {
        const char* what;
        std::string later;
        bool laterChanged;
        std::string madeUp;
    } cases[] = {
        {"the later key changed", "twin\xE8", true, "twin\xB9"},
        {"the earlier key changed", "twin\xB9", false, std::string("twin\x10")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SGUserDefaultStore::Entries entries = sampleProgressEntries();
        entries["twinA"].text = "earlier";
        entries[c.later].text = "later";
        // A filler between them, of the length that sets the last bytes of their keys that far apart.
        std::size_t filler = distance;
        std::string whole;
        for (int attempt = 0; attempt < 3; ++attempt) {
            entries["twinB"].text.assign(filler, 'f');
            whole = SGUserDefaultStore::serialize(entries);
            filler = filler + distance - (whole.find(c.later) - whole.find("twinA"));
        }
        const std::size_t earlier = whole.find("twinA") + 4;
        const std::size_t later = whole.find(c.later) + 4;
        ASSERT_EQ(later - earlier, distance);
        std::string bytes = whole;
        const std::size_t changed = c.laterChanged ? later : earlier;
        bytes[changed] = c.laterChanged ? 'A' : c.later[4];
        ASSERT_EQ(static_cast<unsigned char>(whole[changed] ^ bytes[changed]), c.laterChanged ? 0xA9 : 0xF8);
        SGUserDefaultStore::Entries salvaged;
        SGUserDefaultStore::salvage(bytes, salvaged);
        EXPECT_EQ(salvaged.count(c.madeUp), 0u) << "an undamaged key changed";
        EXPECT_EQ(salvaged.size(), entries.size() - 1) << keys(salvaged);
        // Of two entries under one key, the first stays: right when the later one is the damaged one.
        if (c.laterChanged) {
            EXPECT_EQ(salvageFault(entries, placedEntries(entries), bytes, {changed}), "");
        }
    }
}

TEST(SGUserDefaultStore, ADamagedFileIsKeptBesideTheStoreAndNeverWrittenOver) {
    kxtest::TempDir dir;
    SGUserDefaultStore missing(dir.file("none/UserDefaults.store"));
    EXPECT_TRUE(missing.load());
    EXPECT_TRUE(missing.entries().empty());
    EXPECT_FALSE(missing.hasUnsavedChanges());

    std::string damaged = SGUserDefaultStore::serialize(progressEntries());
    damaged[damaged.find("World1:115") + 9] = '6';
    const std::string path = dir.write("UserDefaults.store", damaged);
    SGUserDefaultStore store(path);
    kxtest::StdoutCapture capture;
    EXPECT_FALSE(store.load());
    const std::string copy = store.damagedCopyPath();
    EXPECT_EQ(capture.finish(), "[SGUserDefaultStore] " + path +
                                    " is damaged (checksum does not match); its bytes are kept in " + copy +
                                    "; starting with the 4 whole entries it holds\n");
    EXPECT_EQ(copy.rfind(path + ".damaged-", 0), 0u) << copy;
    EXPECT_EQ(readWholeFile(copy), damaged);
    EXPECT_EQ(keys(store.entries()), "KXP_Scores flag level zeta");
    EXPECT_TRUE(store.hasUnsavedChanges()) << "the whole entries are still to be written in its place";

    store.setInteger("level", 13);
    ASSERT_TRUE(store.flush());
    SGUserDefaultStore reread(path);
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(keys(reread.entries()), "KXP_Scores flag level zeta");
    EXPECT_EQ(reread.entries().at("level").integer, 13);
    EXPECT_EQ(readWholeFile(copy), damaged) << "the flush left the copy alone";

    // A later damage in the same second takes a name of its own.
    const std::string cut = damaged.substr(0, damaged.find("b 4 1"));
    dir.write("UserDefaults.store", cut);
    SGUserDefaultStore again(path);
    kxtest::StdoutCapture quiet;
    EXPECT_FALSE(again.load());
    EXPECT_NE(quiet.finish().find(" is damaged (cut short); its bytes are kept in " + again.damagedCopyPath() +
                                  "; starting with the one whole entry it holds\n"),
              std::string::npos);
    EXPECT_NE(again.damagedCopyPath(), copy);
    EXPECT_EQ(readWholeFile(again.damagedCopyPath()), cut);
    EXPECT_EQ(readWholeFile(copy), damaged);
}

TEST(SGUserDefaultStore, WhileItsBytesCannotBeKeptADamagedFileIsNotReplaced) {
    kxtest::TempDir dir;
    SGUserDefaultStore::Entries entries = progressEntries();
    entries["payload"].text = std::string(8192, 'p');
    std::string damaged = SGUserDefaultStore::serialize(entries);
    damaged[damaged.size() - 3] = 'x';
    const std::string path = dir.write("UserDefaults.store", damaged);
    // Files may not grow past 4 KiB for a while (room for the captured output): the copy cannot be written.
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SGUserDefaultStore store(path);
    kxtest::StdoutCapture capture;
    EXPECT_FALSE(store.load());
    store.setInteger("level", 13);
    EXPECT_FALSE(store.flush());
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(capture.finish(),
              "[SGUserDefaultStore] " + path +
                  " is damaged (bad trailer); its bytes cannot be kept beside it (file too large), so it is not "
                  "replaced; starting with the 5 whole entries it holds\n"
                  "[SGUserDefaultStore] cannot write " + path +
                  ": its damaged bytes cannot be kept beside it (file too large)\n");
    EXPECT_EQ(readWholeFile(path), damaged);
    EXPECT_TRUE(store.damagedCopyPath().empty());

    // Once the copy can be made, the next flush makes it first.
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(readWholeFile(store.damagedCopyPath()), damaged);
    SGUserDefaultStore reread(path);
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.entries().at("level").integer, 13);
    EXPECT_EQ(reread.entries().at("zeta").text, "last");
}

TEST(SGUserDefaultStore, AFileThatCannotBeReadIsLeftAsItIs) {
    kxtest::TempDir dir;
    const std::string path = dir.file("UserDefaults.store");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    SGUserDefaultStore store(path);
    kxtest::StdoutCapture capture;
    EXPECT_FALSE(store.load());
    store.setInteger("n", 1);
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(capture.finish(),
              "[SGUserDefaultStore] cannot read " + path +
                  "; starting with an empty store and leaving the file as it is\n"
                  "[SGUserDefaultStore] cannot write " + path + ": it could not be read, so it is left as it is\n");
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(SGUserDefaultStore, FlushWritesANewFileOfItsOwnAndNamesTheFileThatFailed) {
    kxtest::TempDir dir;
    const std::string path = dir.file("deep/folder/UserDefaults.store");
    SGUserDefaultStore store(path);
    store.setInteger("n", 1);
    ASSERT_TRUE(store.flush());
    // Whatever stands at the old temporary name, a leftover, a link out of the folder or a folder, is
    // neither read, written nor in the way.
    const std::string outside = dir.write("outside", "not the store's");
    for (const char* planted : {"file", "link", "folder"}) {
        SCOPED_TRACE(planted);
        const std::string temporary = path + ".tmp";
        std::remove(temporary.c_str());
        if (std::string(planted) == "file") {
            dir.write("deep/folder/UserDefaults.store.tmp", "half-written");
        } else if (std::string(planted) == "link") {
            ASSERT_EQ(symlink(outside.c_str(), temporary.c_str()), 0);
        } else {
            ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
        }
        store.setInteger("n", store.entries().at("n").integer + 1);
        kxtest::StdoutCapture quiet;
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(quiet.finish(), "");
        SGUserDefaultStore reread(path);
        ASSERT_TRUE(reread.load());
        EXPECT_EQ(reread.entries().at("n").integer, store.entries().at("n").integer);
        EXPECT_EQ(readWholeFile(outside), "not the store's");
    }
    EXPECT_EQ(readWholeFile(dir.file("deep/folder/UserDefaults.store.tmp/x")), "") << "the folder stays empty";

    // The line names the file that failed and the system's reason: the temporary file when a file
    // stands where the folder should be, the store when the store's name is a folder.
    SGUserDefaultStore unwritable(dir.write("file", "") + "/UserDefaults.store");
    kxtest::StdoutCapture capture;
    EXPECT_FALSE(unwritable.flush());
    const std::string line = capture.finish();
    EXPECT_EQ(line.rfind("[SGUserDefaultStore] cannot write " + dir.file("file") + "/UserDefaults.store.tmp.", 0), 0u)
        << line;
    EXPECT_EQ(line.substr(line.size() - std::min<std::size_t>(line.size(), 18)), ": not a directory\n") << line;
    dir.write("store/UserDefaults.store/inside", "");
    SGUserDefaultStore folder(dir.file("store/UserDefaults.store"));
    folder.setInteger("n", 1);
    kxtest::StdoutCapture again;
    EXPECT_FALSE(folder.flush());
    EXPECT_EQ(again.finish(), "[SGUserDefaultStore] cannot write " + dir.file("store/UserDefaults.store") +
                                  ": is a directory\n");
    EXPECT_EQ(access(dir.file("store").c_str(), F_OK), 0);
}

TEST(SGUserDefaultStore, KillingAWriterLeavesAWholeStore) {
    kxtest::TempDir dir;
    const std::string path = dir.file("UserDefaults.store");
    SGUserDefaultStore first(path);
    first.setString("generation", "0");
    ASSERT_TRUE(first.flush());

    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Rewrites a store of a few megabytes over and over until it is killed.
            SGUserDefaultStore writer(path);
            for (int generation = 1;; ++generation) {
                writer.setString("generation", std::to_string(generation));
                writer.setString("payload", std::string(4u << 20, static_cast<char>('a' + generation % 26)));
                writer.flush();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 3));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        SGUserDefaultStore reader(path);
        kxtest::StdoutCapture quiet;
        const bool loaded = reader.load();
        const std::string output = quiet.finish();
        ASSERT_TRUE(loaded) << "round " << round << ": " << output;
        ASSERT_TRUE(reader.contains("generation")) << round;
        const auto payload = reader.entries().find("payload");
        if (payload != reader.entries().end()) {
            const int generation = std::stoi(reader.entries().at("generation").text);
            EXPECT_EQ(payload->second.text, std::string(4u << 20, static_cast<char>('a' + generation % 26)));
        }
    }
}

// A start removes the temporary files of saves whose players no longer run, those named with its own
// pid included (unlocked, no save of its own), and nothing else: not the files of a running child, not
// a link or a folder of such a name (nor what a link points at), not a name of another pattern.
TEST(SGUserDefaultStore, LoadingRemovesOnlyTheTemporaryFilesOfPlayersNoLongerRunning) {
    kxtest::TempDir dir;
    const std::string path = dir.write("UserDefaults.store", SGUserDefaultStore::serialize(progressEntries()));
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        pause();
        _exit(0);
    }
    const std::string dead = std::to_string(gone);
    const std::string outside = dir.write("outside", "kept");
    const std::vector<std::string> stale = {"UserDefaults.store.tmp." + dead + ".0",
                                            "UserDefaults.store.tmp." + dead + ".17",
                                            "UserDefaults.store.tmp." + std::to_string(getpid()) + ".3"};
    const std::vector<std::string> kept = {
        "UserDefaults.store.tmp." + std::to_string(running) + ".0",
        "UserDefaults.store.tmp",
        "UserDefaults.store.tmp." + dead,
        "UserDefaults.store.tmp." + dead + ".",
        "UserDefaults.store.tmp." + dead + ".1.2",
        "UserDefaults.store.tmp." + dead + ".01",
        "UserDefaults.store.tmp.0" + dead + ".1",
        "UserDefaults.store.tmp.-" + dead + ".1",
        "UserDefaults.store.tmp." + dead + ".1x",
        "UserDefaults.store.tmp.99999999999999999999.1",
        "Other.store.tmp." + dead + ".0",
        "UserDefaults.store.damaged-20261214-000000",
    };
    for (const std::string& name : stale) {
        dir.write(name, "half-written");
    }
    for (const std::string& name : kept) {
        dir.write(name, "left");
    }
    const std::string link = dir.file("UserDefaults.store.tmp." + dead + ".5");
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    const std::string folder = dir.file("UserDefaults.store.tmp." + dead + ".6");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    SGUserDefaultStore store(path);
    kxtest::StdoutCapture capture;
    EXPECT_TRUE(store.load());
    EXPECT_EQ(capture.finish(), "[SGUserDefaultStore] removed 3 temporary files left beside " + path +
                                    " by players no longer running\n");
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    for (const std::string& name : stale) {
        EXPECT_NE(access(dir.file(name).c_str(), F_OK), 0) << name;
    }
    for (const std::string& name : kept) {
        EXPECT_EQ(readWholeFile(dir.file(name)), "left") << name;
    }
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(readWholeFile(outside), "kept");
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_TRUE(kxtest::sameEntries(store.entries(), progressEntries()));
}
