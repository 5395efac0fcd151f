#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

#include <zlib.h>

#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/NumberedUserDefaultEntries.h"
#include "tests/support/SameUserDefaultEntries.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UserDefaultSalvageCheck.h"
#include "tests/support/UserDefaultsFormatOne.h"

using kxtest::placedEntries;
using kxtest::salvageFault;
using kxtest::serializeFormatOne;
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

// The writers of the two formats a store is read in: the checked one a save writes, and the first.
const struct Format {
    const char* name;
    std::string (*write)(const SGUserDefaultStore::Entries&);
} kFormats[] = {{"checked", &SGUserDefaultStore::serialize}, {"first", &serializeFormatOne}};

// The CRC-32 of the text, in 8 hex digits.
std::string crcText(const std::string& text) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08lx",
                  static_cast<unsigned long>(crc32(0L, reinterpret_cast<const Bytef*>(text.data()),
                                                   static_cast<uInt>(text.size()))));
    return hex;
}

std::string keys(const SGUserDefaultStore::Entries& entries) {
    std::string out;
    for (const auto& [key, value] : entries) {
        out += (out.empty() ? "" : " ") + key;
    }
    return out;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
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

// The 15 entries the sample saves after a first run in World1 to 1362.6057 and a few more runs
// elsewhere: 730 bytes in the first format, with KXP_LockStates' key over byte 144, the "0" after
// World1's "1362.6" at byte 375 and KXP_muteEffectsSound's key over byte 554.
SGUserDefaultStore::Entries playedEntries() {
    const std::string runs = " 1 0 0 0 0 0 1 0 0 0 0 0 1 0 0 0";
    SGUserDefaultStore store("unused");
    store.setString("KXP_Character_0", "0:1");
    store.setInteger("KXP_Characters_count", 1);
    store.setString("KXP_Inventory_0", "66:2");
    store.setInteger("KXP_Inventory_count", 1);
    store.setString("KXP_LockStates", "Arena:1;World Lock:1");
    store.setInteger("KXP_RefillPowerup_count", 0);
    store.setString("KXP_Scores", "Arena:0 0" + runs + ";World2:0 0" + runs +
                                      ";World3:0 0 2 0 0 0 0 0 15 0 0 0 0 0 115 0 0 0;World1:1362.6057 1362.6057" +
                                      runs + ";<kxp_score_global>:1362.6057 1362.6057 14 0 0 0 0 0 16 0 0 0 0 0 116 0 0 0");
    store.setBool("KXP_fullscreen", false);
    store.setBool("KXP_muteBackgroundSound", false);
    store.setBool("KXP_muteEffectsSound", false);
    store.setBool("KXP_removeAds", false);
    store.setInteger("KXP_selectedCharacter", 0);
    store.setString("PKX_Checkpoints", "World1:1200.5 0 0 0 0 -1");
    store.setString("QV_Version", "");
    store.setInteger("ScreenPlayed-Menu", 4);
    return store.entries();
}

// The played entries and numbered inventory, item-count and flag entries from 40 to 56: 2,030 bytes in
// the first format, KXP_Item_count_40 holding 22026 and KXP_Item_count_46 85449.
SGUserDefaultStore::Entries twoThousandByteEntries() {
    SGUserDefaultStore::Entries entries = playedEntries();
    for (int n = 40; n <= 56; ++n) {
        const std::string number = std::to_string(n);
        entries["KXP_Inventory_" + number].text = std::to_string(n + 12) + ":" + std::to_string(n % 10);
        SGUserDefaultStore::Value& count = entries["KXP_Item_count_" + number];
        count.kind = SGUserDefaultStore::Kind::Integer;
        count.integer = n == 40 ? 22026 : n == 46 ? 85449 : n * 19 % 10000;
        SGUserDefaultStore::Value& flag = entries["KXP_flag_" + number];
        flag.kind = SGUserDefaultStore::Kind::Bool;
        flag.boolean = n % 3 == 0;
    }
    return entries;
}

// The sample's entries and numbered inventory, item-count and flag entries: count entries in all
// (100,000 make about 2.9 MB).
SGUserDefaultStore::Entries numberedProgressEntries(std::size_t count) {
    SGUserDefaultStore::Entries entries = sampleProgressEntries();
    kxtest::addNumberedEntries(entries, count, 7);
    return entries;
}

// The store of 100,000 entries, made once for the tests that damage it.
const SGUserDefaultStore::Entries& hundredThousandEntries() {
    static const SGUserDefaultStore::Entries entries = numberedProgressEntries(100000);
    return entries;
}

const kxtest::PlacedEntry& placeOf(const std::vector<kxtest::PlacedEntry>& placed, const std::string& key) {
    const auto found = std::find_if(placed.begin(), placed.end(),
                                    [&key](const kxtest::PlacedEntry& entry) { return entry.name == key; });
    EXPECT_NE(found, placed.end()) << key;
    return found == placed.end() ? placed.front() : *found;
}

// What a salvage of the bytes gives, as a text naming the first entry it got wrong (empty when it
// read them as the entries).
std::string misread(const SGUserDefaultStore::Entries& entries, const std::string& bytes) {
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(bytes, salvaged);
    if (kxtest::sameEntries(salvaged, entries)) {
        return "";
    }
    for (const auto& [key, value] : entries) {
        const auto kept = salvaged.find(key);
        if (kept == salvaged.end() || !kxtest::sameEntries({*kept}, {{key, value}})) {
            return key + (kept == salvaged.end() ? " lost" : " changed");
        }
    }
    return "a key of no entry";
}

// A store whose first value, KXP_Backup, holds a whole checked store of its own, with an entry of the
// key KXP_LockStates of another value.
SGUserDefaultStore::Entries holdingEntries() {
    SGUserDefaultStore store("unused");
    store.setString("KXP_LockStates", "World Lock:0");
    const std::string backup = SGUserDefaultStore::serialize(store.entries());
    store.setString("KXP_LockStates", "World Lock:1");
    store.setString("KXP_Backup", backup);
    store.setInteger("z", 3);
    return store.entries();
}

} // namespace

TEST(SGUserDefaultStore, SerializedEntriesParseBackExactlyInEitherFormat) {
    const SGUserDefaultStore::Entries entries = sampleEntries();
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        SGUserDefaultStore::Entries parsed;
        std::string reason;
        ASSERT_TRUE(SGUserDefaultStore::parse(format.write(entries), parsed, &reason)) << reason;
        EXPECT_TRUE(kxtest::sameEntries(parsed, entries));
        ASSERT_TRUE(SGUserDefaultStore::parse(format.write({}), parsed, &reason)) << reason;
        EXPECT_TRUE(parsed.empty());
    }
}

// Tools outside the player read the file: its layout, with each entry's check the CRC-32 of the
// entry's bytes without " <check>".
TEST(SGUserDefaultStore, EachEntryCarriesTheCheckOfItsOwnBytes) {
    SGUserDefaultStore store("unused");
    store.setInteger("level", -12);
    store.setString("name", "a\nb");
    store.setBool("on", true);
    // Long enough for the checksum's way with long runs.
    const std::string wide(300, 'w');
    store.setString("wide", wide);
    const std::string level = "i 5 3\nlevel-12\n";
    const std::string name = "s 4 3\nnamea\nb\n";
    const std::string on = "b 2 1\non1\n";
    const std::string wideEntry = "s 4 300\nwide" + wide + "\n";
    const std::string body = "KXUserDefaults 2\n"
                             "i 5 3 " + crcText(level) + "\nlevel-12\n"
                             "s 4 3 " + crcText(name) + "\nnamea\nb\n"
                             "b 2 1 " + crcText(on) + "\non1\n"
                             "s 4 300 " + crcText(wideEntry) + "\nwide" + wide + "\n";
    EXPECT_EQ(SGUserDefaultStore::serialize(store.entries()), body + "end 4 " + crcText(body) + "\n");
}

TEST(SGUserDefaultStore, EveryTruncationAndAnyFlippedByteIsDetected) {
    SGUserDefaultStore store("unused");
    store.setBool("b", false);
    store.setInteger("i", 12345);
    store.setString("s", "text");
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::string bytes = format.write(store.entries());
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
}

namespace {

// A store of the format whose entries are the texts of entries, in the order given, then its last
// line: count entries and the checksum of the bytes before it, the checksum's last digit changed where
// asked.
std::string storeOfTexts(const Format& format, const std::vector<std::string>& texts, std::size_t count,
                         bool checksumChanged = false) {
    std::string bytes = format.write({}).substr(0, 17);
    for (const std::string& text : texts) {
        bytes += text;
    }
    std::string last = "end " + std::to_string(count) + " " + crcText(bytes) + "\n";
    if (checksumChanged) {
        char& digit = last[last.size() - 2];
        digit = digit == '0' ? '1' : '0';
    }
    return bytes + last;
}

// The text of one entry as the format writes it.
std::string entryText(const Format& format, const std::string& key, std::int64_t value) {
    SGUserDefaultStore store("unused");
    store.setInteger(key, value);
    const std::string bytes = format.write(store.entries());
    return bytes.substr(17, bytes.rfind("end ") - 17);
}

} // namespace

// A file written by another tool may hold its keys in any order: it reads as the same store, and a
// damaged one fails for the fault a read in the file's order meets first (a key read twice, a bad
// entry, then the last line), whichever keys stand before it out of order.
TEST(SGUserDefaultStore, KeysInAnyOrderReadAsTheSameStoreAndTheFirstFaultIsNamed) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        SGUserDefaultStore::Entries entries;
        std::vector<std::string> texts;
        for (int n = 0; n < 300; ++n) {
            const std::string key = "key" + std::to_string(n * 7919 % 1000);
            SGUserDefaultStore::Value value;
            value.kind = SGUserDefaultStore::Kind::Integer;
            value.integer = n;
            entries[key] = value;
            texts.push_back(entryText(format, key, n));
        }
        std::vector<std::string> reversed(texts.rbegin(), texts.rend());
        std::vector<std::string> oneSwapped = texts;
        std::sort(oneSwapped.begin(), oneSwapped.end());
        std::swap(oneSwapped[100], oneSwapped[200]);
        for (const auto& order : {texts, reversed, oneSwapped}) {
            SGUserDefaultStore::Entries parsed;
            std::string reason;
            ASSERT_TRUE(SGUserDefaultStore::parse(storeOfTexts(format, order, order.size()), parsed, &reason)) << reason;
            EXPECT_TRUE(kxtest::sameEntries(parsed, entries));
        }
        const std::string a = entryText(format, "a", 1);
        const std::string b = entryText(format, "b", 2);
        const std::string c = entryText(format, "c", 3);
        const std::string bad = "q\n";
        const struct {
            const char* name;
            std::vector<std::string> texts;
            std::size_t count;
            bool checksumChanged;
            const char* reason;
        } cases[] = {
            {"out of order", {c, a, b}, 3, false, nullptr},
            {"a key twice among those out of order", {b, a, a}, 3, false, "repeated key"},
            {"a key out of order read in order before", {a, c, b, a}, 4, false, "repeated key"},
            {"a key twice, then a bad entry", {b, a, a, bad}, 3, false, "repeated key"},
            {"a bad entry, then a key twice", {b, a, bad, a}, 3, false, "bad entry"},
            {"out of order, the count wrong", {b, a}, 3, false, "entry count does not match"},
            {"out of order, the checksum wrong", {b, a}, 2, true, "checksum does not match"},
        };
        for (const auto& test : cases) {
            SCOPED_TRACE(test.name);
            SGUserDefaultStore::Entries parsed;
            std::string reason;
            const bool whole = SGUserDefaultStore::parse(storeOfTexts(format, test.texts, test.count, test.checksumChanged),
                                                         parsed, &reason);
            EXPECT_EQ(whole, test.reason == nullptr);
            EXPECT_EQ(reason, test.reason ? test.reason : "");
            EXPECT_EQ(parsed.size(), whole ? test.count : 0u);
        }
    }
}

TEST(SGUserDefaultStore, SalvageKeepsEveryEntryADamagedFileStillHoldsWhole) {
    const std::string whole = SGUserDefaultStore::serialize(progressEntries());
    const std::size_t scores = whole.find("World1:115");
    const std::size_t flagValue = whole.find("flag1") + 4;
    const std::size_t levelKind = whole.find("i 5 2 ");
    const std::size_t zeta = whole.find("s 4 4 ");
    const std::size_t trailer = whole.find("end 4 ");
    ASSERT_NE(levelKind, std::string::npos) << whole;
    ASSERT_NE(zeta, std::string::npos) << whole;
    auto flipped = [&whole](std::size_t at, char mask) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(bytes[at] ^ mask);
        return bytes;
    };
    std::string otherChecksum = whole;
    const bool zeros = whole.compare(whole.size() - 9, 8, "00000000") == 0;
    otherChecksum.replace(whole.size() - 9, 8, zeros ? "11111111" : "00000000");
    const char* const all = "KXP_Scores flag level zeta";
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
        const char* kept;
    } cases[] = {
        {"a letter of the header", flipped(3, 0x20), "unknown header", all},
        {"the header's line end", flipped(16, 0x04), "unknown header", all},
        {"the header's number made the first format's", flipped(15, 0x03), "bad entry", all},
        {"a digit in a score", flipped(scores + 9, 0x01), "checksum does not match", all},
        {"a digit of an entry's check", flipped(zeta + 6, 0x01), "checksum does not match", all},
        {"a bool's value", flipped(flagValue, 0x02), "bad bool", all},
        {"an entry's kind", flipped(levelKind, 0x04), "bad entry", all},
        {"a key's length", flipped(levelKind + 2, 0x02), "cut short", all},
        {"the entry count", flipped(trailer + 4, 0x01), "entry count does not match", all},
        {"the checksum", otherChecksum, "checksum does not match", all},
        {"cut to nothing", "", "unknown header", ""},
        {"cut inside the header", whole.substr(0, 9), "unknown header", ""},
        {"cut after the header", whole.substr(0, 17), "cut short", ""},
        {"cut inside the last entry's check", whole.substr(0, zeta + 9), "cut short", "KXP_Scores flag level"},
        {"cut inside the last entry's value", whole.substr(0, trailer - 2), "cut short", "KXP_Scores flag level"},
        {"cut before the trailer", whole.substr(0, trailer), "cut short", all},
        {"cut inside the trailer", whole.substr(0, whole.size() - 3), "bad trailer", all},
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
        // Each entry is its own; a changed byte that its check pins reads as it was written.
        const SGUserDefaultStore::Entries original = progressEntries();
        for (const auto& [key, value] : salvaged) {
            EXPECT_TRUE(kxtest::sameEntries({{key, value}}, {{key, original.at(key)}})) << key;
        }
    }
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(whole, salvaged);
    EXPECT_TRUE(kxtest::sameEntries(salvaged, progressEntries())) << "a whole file gives what parse gives";
}

// A header with one byte deleted or changed, wherever, is still the header in either format: every
// entry reads as written (the first one too, which a deleted byte would otherwise shift out of
// reach). With one key changed into the one before it as well, no entry is read with another value.
TEST(SGUserDefaultStore, AHeaderWithOneByteDeletedOrChangedIsStillTheHeader) {
    SGUserDefaultStore store("unused");
    store.setInteger("KXP_Item_count_13", 5);
    store.setInteger("KXP_Item_count_16", 7);
    store.setInteger("KXP_Item_count_19", 9);
    const SGUserDefaultStore::Entries entries = store.entries();
    for (const Format& format : kFormats) {
        const std::string whole = format.write(entries);
        const std::size_t keyDigit = whole.find("KXP_Item_count_16") + 16;
        for (std::size_t at = 0; at < 17; ++at) {
            for (const bool deleted : {true, false}) {
                SCOPED_TRACE(std::string(format.name) + (deleted ? ": deleted byte " : ": changed byte ") + std::to_string(at));
                std::string bytes = whole;
                std::string keyChanged = whole;
                keyChanged[keyDigit] = '3';
                for (std::string* damaged : {&bytes, &keyChanged}) {
                    if (deleted) {
                        damaged->erase(at, 1);
                    } else {
                        (*damaged)[at] = static_cast<char>((*damaged)[at] ^ 0x20);
                    }
                }
                SGUserDefaultStore::Entries salvaged;
                SGUserDefaultStore::salvage(bytes, salvaged);
                EXPECT_TRUE(kxtest::sameEntries(salvaged, entries));
                SGUserDefaultStore::salvage(keyChanged, salvaged);
                for (const auto& [key, value] : salvaged) {
                    EXPECT_EQ(value.integer, entries.at(key).integer) << key;
                }
                EXPECT_EQ(salvaged.count("KXP_Item_count_19"), 1u);
            }
        }
    }
}

// Every changed byte of small stores of the checked format, with every change, and of the played
// sample's store, with three: every entry reads as written, the changed byte put back wherever it
// lies (the header, a first line, a key, a value, a line end, the trailer). The stores hold keys one
// bit apart, values holding lines that look like entries, and a value holding a whole store of the
// checked format.
TEST(SGUserDefaultStore, EveryChangedByteOfACheckedStoreReadsAsWritten) {
    SGUserDefaultStore progress("unused");
    progress.setString("KXP_Inventory_0", "12:3");
    progress.setString("KXP_Inventory_1", "13:1");
    progress.setInteger("KXP_Inventory_count", 2);
    progress.setString("KXP_LockStates", "World Lock:0");
    progress.setBool("KXP_removeAds", true);
    progress.setString("QV_Version", "1");
    SGUserDefaultStore shaped("unused");
    shaped.setString("KXP_LockStates", "World Lock:0");
    shaped.setString("a", "x\ns 14 3 00000000\nKXP_LockStatesbad\ni 1 1\nn5\ns 1 2\nzyz");
    shaped.setInteger("n", 7);
    shaped.setString("z", "s 1 1 ffffffff\nnq\n");
    const SGUserDefaultStore::Entries holding = holdingEntries();
    const struct {
        const char* what;
        SGUserDefaultStore::Entries entries;
        bool everyChange;
    } stores[] = {
        {"progress", progress.entries(), true},
        {"shaped", shaped.entries(), true},
        {"holding", holding, true},
        {"played", playedEntries(), false},
    };
    std::mt19937 random(3);
    for (const auto& store : stores) {
        SCOPED_TRACE(store.what);
        const std::string whole = SGUserDefaultStore::serialize(store.entries);
        int faults = 0;
        std::string firstFaults;
        for (std::size_t position = 0; position < whole.size(); ++position) {
            std::vector<int> changes = {0x01, 0x80, std::uniform_int_distribution<int>(2, 0x7f)(random)};
            if (store.everyChange) {
                changes.clear();
                for (int change = 1; change < 256; ++change) {
                    changes.push_back(change);
                }
            }
            for (int change : changes) {
                std::string bytes = whole;
                bytes[position] = static_cast<char>(bytes[position] ^ change);
                const std::string fault = misread(store.entries, bytes);
                if (!fault.empty() && ++faults <= 5) {
                    firstFaults += "byte " + std::to_string(position) + " ^ " + std::to_string(change) + ": " + fault + "\n";
                }
            }
        }
        EXPECT_EQ(faults, 0) << firstFaults;
    }
}

// KXP_Backup's value holds a whole store with an entry of the key KXP_LockStates. With two bytes of
// KXP_Backup changed (its value and its first line, or its key), nothing gives it back, and what its
// value holds reads as entries whose checks hold: the real KXP_LockStates, which follows the other
// entries, keeps its own value over that one, which follows damaged bytes.
TEST(SGUserDefaultStore, AnEntryInsideADamagedValueNeverTakesARealOnesPlace) {
    const SGUserDefaultStore::Entries entries = holdingEntries();
    const std::vector<kxtest::PlacedEntry> placed = placedEntries(entries);
    const kxtest::PlacedEntry& backup = placeOf(placed, "KXP_Backup");
    const std::string whole = SGUserDefaultStore::serialize(entries);
    for (const std::size_t second : {backup.start, backup.start + 2, backup.key + 3, backup.end - 1}) {
        SCOPED_TRACE(second);
        std::string bytes = whole;
        const std::size_t value = backup.key + backup.name.size() + 3;
        bytes[value] = static_cast<char>(bytes[value] ^ 0x01);
        bytes[second] = static_cast<char>(bytes[second] ^ 0x08);
        SGUserDefaultStore::Entries salvaged;
        SGUserDefaultStore::salvage(bytes, salvaged);
        ASSERT_EQ(salvaged.count("KXP_LockStates"), 1u) << keys(salvaged);
        EXPECT_EQ(salvaged.at("KXP_LockStates").text, "World Lock:1");
        EXPECT_EQ(salvageFault(entries, placed, bytes, {value, second}), "");
    }
}

// Two damages, one of them a changed length digit (which may reach over whole neighbours), in either
// format: the other a changed checksum digit, the last bytes cut, any byte of the same entry or the
// next one, or any other changed byte (a fixed sample of them). No entry whose bytes are all there
// unchanged is lost or changed, and no key is read out of damage.
TEST(SGUserDefaultStore, ALengthDigitAndAnotherDamageKeepEveryUndamagedEntry) {
    const SGUserDefaultStore::Entries entries = sampleProgressEntries();
    ASSERT_EQ(entries.size(), 15u);
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const bool checked = format.write == &SGUserDefaultStore::serialize;
        const std::string whole = format.write(entries);
        const std::vector<kxtest::PlacedEntry> placed = placedEntries(entries, format.write);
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
        // In the first format, which of two entries read whole under one key is real only the
        // checksum could tell, and it cannot pin two changes; in the checked one, the real one's check
        // holds.
        auto counts = [&](const std::string& bytes, std::size_t at) {
            return checked || !kxtest::changesKeyIntoAnother(entries, placed, bytes, at);
        };
        for (const kxtest::PlacedEntry& entry : placed) {
            const std::string line = whole.substr(entry.start, entry.key - entry.start);
            const std::size_t lengthsEnd = entry.start + (checked ? line.rfind(' ') : line.size() - 1);
            for (std::size_t digit = entry.start + 2; digit < lengthsEnd; ++digit) {
                if (whole[digit] == ' ') {
                    continue;
                }
                for (int k = 0; k < 3; ++k) {
                    const char to = static_cast<char>('0' + (whole[digit] - '0' + 1 + (k * 3 + digit) % 9) % 10);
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
                        if (at != digit && counts(bytes, at)) {
                            check(bytes, {digit, at}, what + ", byte " + std::to_string(at));
                        }
                    }
                    for (int sample = 0; sample < 20;) {
                        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, whole.size() - 1)(random);
                        std::string bytes = lengthChanged;
                        bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
                        if (at != digit && counts(bytes, at)) {
                            check(bytes, {digit, at}, what + ", byte " + std::to_string(at));
                            ++sample;
                        }
                    }
                }
            }
        }
        EXPECT_GT(cases, 15000);
        EXPECT_EQ(faults, 0) << "of " << cases << " cases:\n" << firstFaults;
    }
}

// Two or three bytes changed at random in checked stores of 1,000, 10,000 and 100,000 entries: no
// entry whose own bytes are unchanged is lost or given another value, and where no two damaged
// entries stand side by side, every damaged one is read as written too.
TEST(SGUserDefaultStore, RandomDamageInCheckedStoresChangesNoUndamagedEntry) {
    const SGUserDefaultStore::Entries thousand = numberedProgressEntries(1000);
    const SGUserDefaultStore::Entries tenThousand = numberedProgressEntries(10000);
    const struct {
        const SGUserDefaultStore::Entries* entries;
        int cases;
    } stores[] = {{&thousand, 400}, {&tenThousand, 60}, {&hundredThousandEntries(), 8}};
    for (const auto& store : stores) {
        const SGUserDefaultStore::Entries& entries = *store.entries;
        SCOPED_TRACE(entries.size());
        const std::string whole = SGUserDefaultStore::serialize(entries);
        const std::vector<kxtest::PlacedEntry> placed = placedEntries(entries);
        std::mt19937 random(static_cast<unsigned>(entries.size()));
        int faults = 0;
        int apart = 0;
        std::string firstFaults;
        for (int c = 0; c < store.cases; ++c) {
            std::string bytes = whole;
            std::vector<std::size_t> changed;
            while (changed.size() < static_cast<std::size_t>(2 + c % 2)) {
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, whole.size() - 1)(random);
                if (std::find(changed.begin(), changed.end(), at) == changed.end()) {
                    bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
                    changed.push_back(at);
                }
            }
            // The damaged entries (by their places in the file's order), none beside another.
            std::vector<std::size_t> hit;
            for (std::size_t at : changed) {
                hit.push_back(static_cast<std::size_t>(
                    std::upper_bound(placed.begin(), placed.end(), at,
                                     [](std::size_t place, const kxtest::PlacedEntry& entry) { return place < entry.start; }) -
                    placed.begin()));
            }
            std::sort(hit.begin(), hit.end());
            bool sideBySide = false;
            for (std::size_t k = 1; k < hit.size(); ++k) {
                sideBySide = sideBySide || hit[k] - hit[k - 1] <= 1;
            }
            std::string fault = salvageFault(entries, placed, bytes, changed);
            if (fault.empty() && !sideBySide) {
                ++apart;
                fault = misread(entries, bytes);
            }
            if (!fault.empty() && ++faults <= 5) {
                firstFaults += std::to_string(changed.size()) + " bytes at " + std::to_string(changed[0]) + ", " +
                               std::to_string(changed[1]) + ": " + fault + "\n";
            }
        }
        EXPECT_GE(apart, store.cases * 3 / 4);
        EXPECT_EQ(faults, 0) << "of " << store.cases << " cases:\n" << firstFaults;
    }
}

// A key changed into another one beside a damaged neighbour: in the 2,030-byte store, byte "0" of
// KXP_Item_count_40 made "6", so that two entries read under KXP_Item_count_46, and the next key
// changed too. In either format the undamaged KXP_Item_count_46 keeps 85449; in the checked one both
// damaged entries read as written.
TEST(SGUserDefaultStore, AKeyChangedIntoAnotherBesideADamagedNeighbourLeavesTheRealEntryItsValue) {
    const SGUserDefaultStore::Entries entries = twoThousandByteEntries();
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const bool checked = format.write == &SGUserDefaultStore::serialize;
        const std::vector<kxtest::PlacedEntry> placed = placedEntries(entries, format.write);
        std::string bytes = format.write(entries);
        if (!checked) {
            ASSERT_EQ(bytes.size(), 2030u);
        }
        const std::size_t forty = placeOf(placed, "KXP_Item_count_40").key + 16;
        const std::size_t next = placeOf(placed, "KXP_Item_count_41").key + 16;
        ASSERT_EQ(bytes[forty], '0');
        bytes[forty] = '6';
        bytes[next] = '\xE2';
        SGUserDefaultStore::Entries salvaged;
        SGUserDefaultStore::salvage(bytes, salvaged);
        ASSERT_EQ(salvaged.count("KXP_Item_count_46"), 1u);
        EXPECT_EQ(salvaged.at("KXP_Item_count_46").integer, 85449);
        EXPECT_EQ(salvageFault(entries, placed, bytes, {forty, next}), "");
        if (checked) {
            EXPECT_EQ(misread(entries, bytes), "");
        }
    }
    // In a first-format store of 10,000 entries, the damaged copy before the real one or after it.
    const SGUserDefaultStore::Entries large = numberedProgressEntries(10000);
    const std::vector<kxtest::PlacedEntry> placed = placedEntries(large, &serializeFormatOne);
    const std::string whole = serializeFormatOne(large);
    const struct {
        const char* damaged;
        std::size_t digit;
        char becomes;
        const char* real;
    } cases[] = {
        {"KXP_Item_count_1234", 2, '8', "KXP_Item_count_1284"},
        {"KXP_Item_count_1284", 2, '3', "KXP_Item_count_1234"},
        {"KXP_flag_3001", 0, '1', "KXP_flag_1001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damaged);
        ASSERT_EQ(large.count(c.real), 1u);
        const kxtest::PlacedEntry& damaged = placeOf(placed, c.damaged);
        const std::size_t keyByte = damaged.key + std::string(c.damaged).find_last_of('_') + 1 + c.digit;
        std::string bytes = whole;
        bytes[keyByte] = c.becomes;
        // The next key changed as well, so that the damaged copy stands in order between its neighbours.
        const std::size_t after = (&damaged + 1)->key + 4;
        bytes[after] = '\xE2';
        ASSERT_EQ(bytes.substr(damaged.key, damaged.name.size()), c.real);
        EXPECT_EQ(salvageFault(large, placed, bytes, {keyByte, after}), "");
    }
}

// One changed byte of the 100,000-entry store: in the checked format it reads as written wherever
// it lies (a "6" of an item count in the middle of the store made "7", and a sample of others); in the
// first format, where the checksum can no longer single it out, every other entry is read as written.
// So are they after two changed bytes of the first format, after which one byte of the undamaged flag
// entry "KXP_flag_9120" would make the checksum whole.
TEST(SGUserDefaultStore, OneChangedByteOfALargeStoreChangesNoOtherEntry) {
    const SGUserDefaultStore::Entries& entries = hundredThousandEntries();
    std::string itemKey;
    for (int n = 16666; itemKey.empty(); ++n) {
        const std::string key = "KXP_Item_count_" + std::to_string(n);
        if (std::to_string(entries.at(key).integer).find('6') != std::string::npos) {
            itemKey = key;
        }
    }
    const std::string itemValue = std::to_string(entries.at(itemKey).integer);
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const bool checked = format.write == &SGUserDefaultStore::serialize;
        const std::vector<kxtest::PlacedEntry> placed = placedEntries(entries, format.write);
        const std::string whole = format.write(entries);
        const kxtest::PlacedEntry& item = placeOf(placed, itemKey);
        const std::size_t digit = item.end - 1 - itemValue.size() + itemValue.find('6');
        ASSERT_EQ(whole[digit], '6');
        std::vector<std::pair<std::size_t, int>> changes = {{digit, '6' ^ '7'}};
        std::mt19937 random(5);
        for (int sample = 0; sample < (checked ? 6 : 2); ++sample) {
            // The change is drawn before its place, whatever the compiler's order of arguments.
            const int change = std::uniform_int_distribution<int>(1, 255)(random);
            changes.emplace_back(std::uniform_int_distribution<std::size_t>(0, whole.size() - 1)(random), change);
        }
        for (const auto& [at, change] : changes) {
            SCOPED_TRACE(at);
            std::string bytes = whole;
            bytes[at] = static_cast<char>(bytes[at] ^ change);
            EXPECT_EQ(checked ? misread(entries, bytes) : salvageFault(entries, placed, bytes, {at}), "");
        }
        if (!checked) {
            ASSERT_EQ(whole.size(), 2859650u);
            std::string bytes = whole;
            bytes[1058787] = static_cast<char>(bytes[1058787] ^ 26);
            bytes[1604824] = static_cast<char>(bytes[1604824] ^ 15);
            EXPECT_EQ(salvageFault(entries, placed, bytes, {1058787, 1604824}), "");
        }
    }
}

// The played sample's store in the first format (730 bytes) with two changed key bytes: byte 144
// (0x74 to 0xAC, in KXP_LockStates' key) and byte 554 (0x74 to 0xD9, in KXP_muteEffectsSound's).
// One other single byte, byte 375 of KXP_Scores changed by 0xEF, would make the checksum whole; it
// is no flipped bit, so no repair is taken, and KXP_Scores and every other undamaged entry read as
// written.
TEST(SGUserDefaultStore, ThePlayedStoreWithTwoChangedKeysKeepsItsScores) {
    const SGUserDefaultStore::Entries entries = playedEntries();
    const std::vector<kxtest::PlacedEntry> placed = placedEntries(entries, &serializeFormatOne);
    std::string bytes = serializeFormatOne(entries);
    ASSERT_EQ(bytes.size(), 730u);
    const kxtest::PlacedEntry& scores = placeOf(placed, "KXP_Scores");
    ASSERT_TRUE(scores.key < 375 && 375 < scores.end);
    ASSERT_EQ(bytes.substr(352, 24), "World1:1362.6057 1362.60");
    ASSERT_EQ(bytes[144], '\x74');
    ASSERT_EQ(bytes[554], '\x74');
    bytes[144] = '\xAC';
    bytes[554] = '\xD9';
    // The single byte that would make the checksum whole.
    std::string oneByte = bytes;
    oneByte[375] = static_cast<char>(oneByte[375] ^ 0xEF);
    const std::size_t before = oneByte.rfind("end ");
    ASSERT_EQ(oneByte.substr(before), bytes.substr(before));
    ASSERT_EQ(crcText(oneByte.substr(0, before)), bytes.substr(before + 7, 8));
    EXPECT_EQ(salvageFault(entries, placed, bytes, {144, 554}), "");
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(bytes, salvaged);
    ASSERT_EQ(salvaged.count("KXP_Scores"), 1u);
    EXPECT_EQ(salvaged.at("KXP_Scores").text, entries.at("KXP_Scores").text);
}

// In the first format, one flipped bit before the trailer is read as written where CRC-32 tells it
// from any two (up to 11,450 bytes) and no other flipped bit with one other checksum digit reads the
// store whole too: every bit of the played store, every bit of the header of a store holding a
// checked store in a value, and a sample of bits over a store of exactly 11,450 bytes, of which 7 of
// the 1,500 are refused for that (read as they are, every other entry as written). One byte longer,
// or a byte changed in more than one bit, a changed value is read as it is.
TEST(SGUserDefaultStore, AFlippedBitOfAFirstFormatStoreReadsAsWrittenUpTo11450Bytes) {
    SGUserDefaultStore::Entries entries = sampleProgressEntries();
    std::string& notes = entries["PKX_Notes"].text;
    for (int attempt = 0; attempt < 3; ++attempt) {
        notes.resize(notes.size() + 11450 - serializeFormatOne(entries).rfind("end "), 'n');
    }
    const std::string whole = serializeFormatOne(entries);
    ASSERT_EQ(whole.rfind("end "), 11450u);
    const SGUserDefaultStore::Entries played = playedEntries();
    const std::string playedWhole = serializeFormatOne(played);
    std::mt19937 random(9);
    int faults = 0;
    int refused = 0;
    std::string firstFaults;
    const auto check = [&](const SGUserDefaultStore::Entries& original, const std::string& file, std::size_t at, int bit,
                           bool mayRefuse) {
        std::string bytes = file;
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
        std::string fault = misread(original, bytes);
        if (!fault.empty() && mayRefuse) {
            ++refused;
            fault = salvageFault(original, placedEntries(original, &serializeFormatOne), bytes, {at});
        }
        if (!fault.empty() && ++faults <= 5) {
            firstFaults += "byte " + std::to_string(at) + " bit " + std::to_string(bit) + ": " + fault + "\n";
        }
    };
    for (int sample = 0; sample < 1500; ++sample) {
        // The bit is drawn before the byte, whatever the compiler's order of arguments.
        const int bit = std::uniform_int_distribution<int>(0, 7)(random);
        check(entries, whole, std::uniform_int_distribution<std::size_t>(0, whole.size() - 1)(random), bit, true);
    }
    EXPECT_EQ(refused, 7) << "of 1,500 flipped bits, refused where a checksum digit explains them as well";
    for (std::size_t at = 0; at < playedWhole.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            check(played, playedWhole, at, bit, false);
        }
    }
    // A store whose value holds a whole store of the checked format, a bit of its header flipped: it is
    // read as the first format, which the flipped bit explains, not as the entries inside the value.
    SGUserDefaultStore holding("unused");
    holding.setString("backup", SGUserDefaultStore::serialize(holdingEntries()));
    const std::string holdingWhole = serializeFormatOne(holding.entries());
    for (std::size_t at = 0; at < 17; ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            check(holding.entries(), holdingWhole, at, bit, false);
        }
    }
    EXPECT_EQ(faults, 0) << firstFaults;

    const std::size_t value = playedWhole.find("1362.6057 1362.6057") + 9;
    std::string twoBits = playedWhole;
    twoBits[value] = static_cast<char>(twoBits[value] ^ 0x03);
    notes += 'n';
    std::string longer = serializeFormatOne(entries);
    ASSERT_EQ(longer.rfind("end "), 11451u);
    longer[longer.find("nnnn")] = 'o';
    for (const std::string& bytes : {twoBits, longer}) {
        SGUserDefaultStore::Entries salvaged;
        SGUserDefaultStore::salvage(bytes, salvaged);
        SGUserDefaultStore::Entries asItIs;
        // The whole file with the trailer that its bytes call for reads as the damaged entries.
        const std::size_t trailer = bytes.rfind("end ");
        char sum[16];
        std::snprintf(sum, sizeof sum, "%s\n", crcText(bytes.substr(0, trailer)).c_str());
        ASSERT_TRUE(SGUserDefaultStore::parse(bytes.substr(0, trailer + 7) + sum, asItIs, nullptr));
        EXPECT_TRUE(kxtest::sameEntries(salvaged, asItIs)) << keys(salvaged);
    }
}

// The first format's reading of damage beyond one flipped bit: the length 19 of
// "KXP_Inventory_count"'s key made 69, reaching over the lock states to the next entry's line end, and
// a digit of the Gallery's score changed: the lock states and every entry but the one of the damaged
// length are kept.
TEST(SGUserDefaultStore, AFirstFormatLengthReachingOverTheLockStatesLosesToThem) {
    const SGUserDefaultStore::Entries entries = sampleProgressEntries();
    std::string bytes = serializeFormatOne(entries);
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
    EXPECT_EQ(salvageFault(entries, placedEntries(entries, &serializeFormatOne), bytes, {length + 2, gallery + 8}), "");
}

// A first-format key whose bytes with its value read as an entry's first line ("b 4 " holding 1
// reads as "b 4 1\n"), the next entry's length changed and a byte of the header too: a key holding a
// whole entry's start counts as holding it, as a value does, so the look-alike may be read in its
// place; the entry is then lost, never given another value.
TEST(SGUserDefaultStore, AFirstFormatKeyHoldingALookAlikesStartIsLostRatherThanChanged) {
    SGUserDefaultStore store("unused");
    store.setBool("b 4 ", true);
    store.setBool("efauts 2", false);
    std::string bytes = serializeFormatOne(store.entries());
    const std::size_t length = bytes.find("b 8 1\nefauts 2");
    ASSERT_NE(length, std::string::npos);
    bytes[length + 2] = '6';
    bytes[13] = 'B';
    SGUserDefaultStore::Entries salvaged;
    SGUserDefaultStore::salvage(bytes, salvaged);
    const auto kept = salvaged.find("b 4 ");
    if (kept != salvaged.end()) {
        EXPECT_TRUE(kept->second.boolean);
    }
    EXPECT_EQ(salvaged.count("efauts 2"), 0u);
}

// Two or three bytes changed at random in a first-format store of 10,000 entries: no entry whose own
// bytes are unchanged is lost or given another value. (A changed byte that turns a key into another
// entry's key is left out: with one more change, nothing tells which of the two is real.)
TEST(SGUserDefaultStore, RandomDamageInALargeFirstFormatStoreChangesNoUndamagedEntry) {
    const SGUserDefaultStore::Entries entries = numberedProgressEntries(10000);
    const std::string whole = serializeFormatOne(entries);
    const std::vector<kxtest::PlacedEntry> placed = placedEntries(entries, &serializeFormatOne);
    std::mt19937 random(10000);
    int checked = 0;
    int faults = 0;
    std::string firstFaults;
    for (int c = 0; c < 40; ++c) {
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
    EXPECT_GE(checked, 30);
    EXPECT_EQ(faults, 0) << "of " << checked << " cases:\n" << firstFaults;
}

// A whole store of the first format reads as it is, and the first save writes the checked format.
TEST(SGUserDefaultStore, AFirstFormatStoreReadAndSavedOnceBecomesTheCheckedFormat) {
    kxtest::TempDir dir;
    const SGUserDefaultStore::Entries entries = playedEntries();
    const std::string path = dir.write("UserDefaults.store", serializeFormatOne(entries));
    SGUserDefaultStore store(path);
    kxtest::StdoutCapture quiet;
    ASSERT_TRUE(store.load());
    EXPECT_EQ(quiet.finish(), "");
    EXPECT_TRUE(kxtest::sameEntries(store.entries(), entries));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(readWholeFile(path), SGUserDefaultStore::serialize(entries));
    SGUserDefaultStore reread(path);
    ASSERT_TRUE(reread.load());
    EXPECT_TRUE(kxtest::sameEntries(reread.entries(), entries));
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
    EXPECT_NE(quiet.finish().find(" is damaged (checksum does not match); its bytes are kept in " + again.damagedCopyPath() +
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
        int reports[2];
        ASSERT_EQ(pipe2(reports, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Rewrites a store of a few megabytes over and over until it is killed, saying as each
            // write begins.
            close(reports[0]);
            SGUserDefaultStore writer(path);
            for (int generation = 1;; ++generation) {
                writer.setString("generation", std::to_string(generation));
                writer.setString("payload", std::string(4u << 20, static_cast<char>('a' + generation % 26)));
                if (write(reports[1], &generation, sizeof generation) != sizeof generation) {
                    _exit(1);
                }
                writer.flush();
            }
        }
        close(reports[1]);
        // Killed once its first write has begun, and a little later each round, so that the kills fall
        // in every step of a write; the pass never depends on that delay.
        int writing = 0;
        ssize_t got = 0;
        while ((got = read(reports[0], &writing, sizeof writing)) < 0 && errno == EINTR) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(reports[0]);
        ASSERT_EQ(got, static_cast<ssize_t>(sizeof writing)) << "round " << round << ": no write began";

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
