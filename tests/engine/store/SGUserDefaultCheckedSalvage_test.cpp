// The reading of a damaged store of the checked format, a walk from the header in which each entry
// stands on its own: an entry whose check fails is mended by its own check whatever follows it (never by
// a byte of a whole entry that reaches past it further than the entries read after it, but text the byte
// made whole), else stepped over by its own lengths where nothing whole or mended inside the step
// reaches its landing, else the next entry whole or mended is searched for; bytes inside a value the
// walk mended or stepped over are never read as entries; of a key read twice, text found after a search
// or a step never replaces an entry the walk read in order, nor the later copy of its own run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <unordered_set>
#include <utility>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/store/SGCrc32.h"
#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/NumberedUserDefaultEntries.h"
#include "tests/support/LoadedDamagedStore.h"
#include "tests/support/SameUserDefaultEntries.h"
#include "tests/support/UserDefaultSalvageCheck.h"
#include "tests/support/UserDefaultValues.h"

using sg::SGUserDefaultStore;

using kxtest::entryText;
using kxtest::integerValue;
using kxtest::stringValue;

namespace {

using Entries = SGUserDefaultStore::Entries;

SGUserDefaultStore::Value boolValue(bool flag) {
    SGUserDefaultStore::Value value;
    value.kind = SGUserDefaultStore::Kind::Bool;
    value.boolean = flag;
    return value;
}

// A store of the entry texts in the order given, between the header and a whole trailer.
std::string storeOf(const std::vector<std::string>& texts) {
    std::string bytes = "KXUserDefaults 2\n";
    for (const std::string& text : texts) {
        bytes += text;
    }
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "end %zu %08lx\n", texts.size(),
                  static_cast<unsigned long>(
                      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))));
    return bytes + trailer;
}

// What a salvage of the bytes got wrong, as a text naming the first such entry; empty when it read
// them as the entries.
std::string misread(const Entries& entries, const std::string& bytes) {
    Entries salvaged;
    SGUserDefaultStore::salvage(bytes, salvaged);
    for (const auto& [key, value] : entries) {
        const auto kept = salvaged.find(key);
        if (kept == salvaged.end() || !kxtest::sameEntries({*kept}, {{key, value}})) {
            return key + (kept == salvaged.end() ? " lost" : " changed to \"" + sg::userdefaults::textOf(kept->second) + "\"");
        }
    }
    for (const auto& entry : salvaged) {
        if (entries.count(entry.first) == 0) {
            return "a key never written: " + entry.first;
        }
    }
    return "";
}

// Numbered inventory, item-count and flag entries, count in all.
Entries numberedEntries(std::size_t count) {
    SGUserDefaultStore store("unused");
    store.setString("KXP_LockStates", "World Lock:0;Arena:1");
    store.setString("KXP_Scores", "World1:321.5 321.5 0 0 0 0 0 77 0;<kxp_score_global>:321.5 369.5 0 0 0 0 0 86 0");
    Entries entries = store.entries();
    kxtest::addNumberedEntries(entries, count, 11);
    return entries;
}

// The text of a store whose N is "evil" and that holds a key never written, as a game's own texts
// (world names, lock names) may hold it: the value of M in the entries below.
std::string evilText() {
    return "World names: World1;World2;World3;Portals;Gallery\nLock names: World Lock;Arena\n" + entryText("N", stringValue("evil")) +
           entryText("KXP_Ghost", integerValue(99)) + "end 2 00000000\n";
}

// L, then M holding evilText, then N ("good") and Z, in this order in the file.
Entries holdingEntries() {
    return {{"L", integerValue(5)}, {"M", stringValue(evilText())}, {"N", stringValue("good")}, {"Z", integerValue(7)}};
}

} // namespace

// Four item counts, the kind byte of KXP_Item_count_2 and a digit of KXP_Item_count_3's value changed,
// and the other way round: each change is mended by its own entry's check, whatever follows it.
TEST(SGUserDefaultCheckedSalvage, NeighbouringItemCountsEachWithAChangedByteReadAsWritten) {
    const Entries entries = {{"KXP_Item_count_0", integerValue(12)},
                             {"KXP_Item_count_1", integerValue(250)},
                             {"KXP_Item_count_2", integerValue(3)},
                             {"KXP_Item_count_3", integerValue(40961)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(entries);
    const std::string whole = SGUserDefaultStore::serialize(entries);
    int cases = 0;
    for (const bool kindFirst : {true, false}) {
        const kxtest::PlacedEntry& kindEntry = placed[kindFirst ? 2 : 3];
        const kxtest::PlacedEntry& digitEntry = placed[kindFirst ? 3 : 2];
        for (const char kind : {'b', 's', 'j', '\xe9', '5'}) {
            for (std::size_t digit = digitEntry.key + digitEntry.name.size(); digit + 1 < digitEntry.end; ++digit) {
                for (char to = '0'; to <= '9'; ++to) {
                    if (to == whole[digit]) {
                        continue;
                    }
                    std::string bytes = whole;
                    bytes[kindEntry.start] = kind;
                    bytes[digit] = to;
                    EXPECT_EQ(misread(entries, bytes), "") << "kind " << kind << ", byte " << digit << " made " << to;
                    ++cases;
                }
            }
        }
    }
    EXPECT_EQ(cases, 5 * (5 * 9 + 1 * 9));
}

// One changed byte in every entry of stores of 1,000 and 100,000 entries, at a random place of each
// (its first line, key, value or line end) and by a random change: every entry reads as written. The
// smaller store holds a value with the text of whole entries too.
TEST(SGUserDefaultCheckedSalvage, OneChangedByteInEveryEntryReadsEveryEntryAsWritten) {
    Entries thousand = numberedEntries(999);
    thousand.emplace("KXP_LockNames", stringValue(evilText()));
    const struct {
        const Entries entries;
        int rounds;
    } stores[] = {{thousand, 20}, {numberedEntries(100000), 1}};
    for (const auto& store : stores) {
        SCOPED_TRACE(store.entries.size());
        const std::string whole = SGUserDefaultStore::serialize(store.entries);
        const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.entries);
        std::mt19937 random(static_cast<unsigned>(store.entries.size()));
        for (int round = 0; round < store.rounds; ++round) {
            std::string bytes = whole;
            for (const kxtest::PlacedEntry& entry : placed) {
                const std::size_t at = std::uniform_int_distribution<std::size_t>(entry.start, entry.end - 1)(random);
                bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
            }
            EXPECT_EQ(misread(store.entries, bytes), "") << "round " << round;
        }
    }
}

// M's value holds the text of whole entries: N = "evil" and a key never written. One changed byte of
// M's own entry (its kind, a check digit, a length digit, its first line end) is mended by M's check:
// nothing inside the value is read as an entry, and N stays "good". (A length's middle digit made a
// space splits it, and the line's reading fails only at the check.)
TEST(SGUserDefaultCheckedSalvage, EntryTextInsideAValueIsNeverReadWhenItsOwnEntryChanged) {
    const Entries entries = holdingEntries();
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(entries);
    const kxtest::PlacedEntry& holder = placed[1];
    ASSERT_EQ(holder.name, "M");
    const std::string whole = SGUserDefaultStore::serialize(entries);
    const std::size_t lineEnd = holder.key - 1;
    const std::size_t check = lineEnd - 8;
    const std::size_t valueLength = check - 2;
    ASSERT_EQ(check, holder.start + 8) << "M's value length has three digits";
    const struct {
        const char* what;
        std::size_t at;
        std::vector<char> bytes;
    } cases[] = {
        {"the kind", holder.start, {'b', 'i', 'S', '\0'}},
        {"the first check digit", check, {'g', ' ', '\n', whole[check] == '0' ? '1' : '0'}},
        {"the last check digit", lineEnd - 1, {'F', whole[lineEnd - 1] == 'f' ? 'e' : 'f'}},
        {"the key length", holder.start + 2, {'0', '2', '9', ' ', 'x'}},
        {"the value length's first digit", holder.start + 4, {'1', '9', ' '}},
        {"the value length's middle digit", holder.start + 5, {' ', '\n', 'a'}},
        {"the value length's last digit", valueLength, {'0', '5', '9', ' ', '\n'}},
        {"the first line end", lineEnd, {' ', 'x', '0', '\r'}},
    };
    for (const auto& c : cases) {
        for (const char byte : c.bytes) {
            if (byte == whole[c.at]) {
                continue;
            }
            std::string bytes = whole;
            bytes[c.at] = byte;
            EXPECT_EQ(misread(entries, bytes), "") << c.what << " made " << static_cast<int>(byte);
        }
    }
}

// Every change of every byte of every first line, lengths of up to three digits among them (so that a
// digit made a space splits a length): each entry reads as written.
TEST(SGUserDefaultCheckedSalvage, EveryChangeOfAFirstLineIsMended) {
    Entries entries = holdingEntries();
    entries.emplace("KXP_Item_count_12", integerValue(40961));
    entries.emplace("KXP_LockStates", stringValue("World Lock:0;Arena:1"));
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(entries);
    const std::string whole = SGUserDefaultStore::serialize(entries);
    int faults = 0;
    std::string firstFaults;
    for (const kxtest::PlacedEntry& entry : placed) {
        for (std::size_t at = entry.start; at < entry.key; ++at) {
            for (int change = 1; change < 256; ++change) {
                std::string bytes = whole;
                bytes[at] = static_cast<char>(bytes[at] ^ change);
                const std::string fault = misread(entries, bytes);
                if (!fault.empty() && ++faults <= 5) {
                    firstFaults += "byte " + std::to_string(at) + " ^ " + std::to_string(change) + ": " + fault + "\n";
                }
            }
        }
    }
    EXPECT_EQ(faults, 0) << firstFaults;
}

// M (holding entry text) with two changed bytes of its value, which no single change mends: the walk
// steps over it by its lengths, as they lead to N, whole or mended. Nothing inside M's value is read,
// and every other entry reads as written.
TEST(SGUserDefaultCheckedSalvage, AValueTheWalkStepsOverIsNeverSearched) {
    const Entries entries = holdingEntries();
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(entries);
    const kxtest::PlacedEntry& holder = placed[1];
    const kxtest::PlacedEntry& next = placed[2];
    const std::string whole = SGUserDefaultStore::serialize(entries);
    Entries rest = entries;
    rest.erase("M");
    const struct {
        const char* what;
        std::vector<std::size_t> places;
    } cases[] = {
        {"N whole", {}},
        {"N's kind changed", {next.start}},
        {"a byte of N's value changed", {next.end - 2}},
        {"N's line end changed", {next.key - 1}},
    };
    for (const auto& c : cases) {
        std::string bytes = whole;
        const std::size_t value = holder.key + 1;
        bytes[value] = static_cast<char>(bytes[value] ^ 0x20);
        bytes[holder.end - 2] = static_cast<char>(bytes[holder.end - 2] ^ 0x01);
        for (const std::size_t at : c.places) {
            bytes[at] = static_cast<char>(bytes[at] ^ 0x04);
        }
        EXPECT_EQ(misread(rest, bytes), "") << c.what;
    }
}

// Of a key read twice: of two copies the walk read in order, the one whose check holds stays; a copy
// found by a search byte by byte (inside X's value, X's first line changed beyond a mend) never
// replaces one the walk read in order, even a mended one; and a run of entries that reaches the
// trailer beats a short one of text inside a value.
TEST(SGUserDefaultCheckedSalvage, OfAKeyReadTwiceTheCheckedCopyAndTheWalkedOneStay) {
    const std::string one = entryText("N", stringValue("one"));
    const std::string two = entryText("N", stringValue("two"));
    const std::string good = entryText("N", stringValue("good"));
    const std::string zed = entryText("Z", integerValue(7));
    std::string changed = entryText("N", stringValue("good"));
    changed[changed.size() - 3] = 'x';
    ASSERT_EQ(changed.substr(changed.size() - 5), "goxd\n");
    std::string lost = entryText("X", stringValue("names;" + entryText("N", stringValue("evil")) + "more names"));
    lost[0] = '#';
    lost[lost.size() - 2] = '#';
    const struct {
        const char* what;
        std::vector<std::string> texts;
        const char* value;
    } cases[] = {
        {"a mended copy, then a whole one", {[&] {
                                                 std::string text = one;
                                                 text[text.size() - 2] = 'E';
                                                 return text;
                                             }(),
                                             two, zed},
         "two"},
        {"a whole copy, then a mended one", {one, [&] {
                                                 std::string text = two;
                                                 text[0] = 'b';
                                                 return text;
                                             }(),
                                             zed},
         "one"},
        {"a walked copy, then one found by a search", {good, lost, zed}, "good"},
        {"a mended walked copy, then one found by a search", {changed, lost, zed}, "good"},
        {"a copy found by a search, then the run to the trailer", {lost, good, zed}, "good"},
    };
    for (const auto& c : cases) {
        Entries salvaged;
        SGUserDefaultStore::salvage(storeOf(c.texts), salvaged);
        ASSERT_EQ(salvaged.count("N"), 1u) << c.what;
        EXPECT_EQ(salvaged.at("N").text, c.value) << c.what;
        EXPECT_EQ(salvaged.count("Z"), 1u) << c.what;
        EXPECT_EQ(salvaged.count("X"), 0u) << c.what;
    }
}

namespace {

// A store whose bytes damage changes: the entries written, the bytes changed (a step's lengths, a
// search's stop, a mend's byte or two copies of a key at stake) and the entries that must be read.
struct DamagedStore {
    Entries written;
    std::string bytes;
    Entries read;
};

// The written entries without those of the keys given (their own bytes changed twice).
Entries without(Entries entries, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        entries.erase(key);
    }
    return entries;
}

// The bytes with byte at changed to to (which it must not be already).
std::string changed(std::string bytes, std::size_t at, char to) {
    EXPECT_NE(bytes[at], to) << at;
    bytes[at] = to;
    return bytes;
}

// a0 (105 "x"), a1 to a3 (integers), a4 ("pp"), a5, a6: a0's value length made 205 lands exactly on
// a6, with a byte of a0's value and one of a5's changed too.
DamagedStore lengthLandingOnALaterEntry() {
    DamagedStore store;
    store.written = {{"a0", stringValue(std::string(105, 'x'))}, {"a1", integerValue(12)}, {"a2", integerValue(34)},
                     {"a3", integerValue(5)}, {"a4", stringValue("pp")}, {"a5", integerValue(678)},
                     {"a6", integerValue(66)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    EXPECT_EQ(placed[0].end + 100, placed[6].start);
    std::string bytes = SGUserDefaultStore::serialize(store.written);
    EXPECT_EQ(bytes.substr(placed[0].start, 8), "s 2 105 ");
    bytes = changed(bytes, placed[0].start + 4, '2');
    bytes = changed(bytes, placed[0].key + 2 + 50, 'y');
    store.bytes = changed(bytes, placed[5].key + 3, '0');
    store.read = without(store.written, {"a0"});
    return store;
}

// a1's value holds the text of a9 = 999 (the real a9 is 7); a0's value length made to lead to that
// text, and a byte of a0's value changed.
DamagedStore lengthLandingInsideAValue() {
    const std::string copy = entryText("a9", integerValue(999));
    DamagedStore store;
    for (std::size_t filler = 0; filler < 10; ++filler) {
        store.written = {{"a0", stringValue(std::string(10, 'x'))},
                         {"a1", stringValue(std::string(filler, '-') + copy + " more names")},
                         {"a9", integerValue(7)}};
        const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
        const std::size_t reach = placed[1].key + 2 + filler - placed[0].end;
        if (reach % 10 != 0) {
            continue;
        }
        std::string bytes = SGUserDefaultStore::serialize(store.written);
        EXPECT_EQ(bytes.substr(placed[0].start, 7), "s 2 10 ");
        bytes = changed(bytes, placed[0].start + 4, static_cast<char>('1' + reach / 10));
        EXPECT_EQ(bytes.compare(placed[0].end + reach, copy.size(), copy), 0);
        store.bytes = changed(bytes, placed[0].key + 2 + 3, 'y');
        store.read = without(store.written, {"a0"});
        return store;
    }
    ADD_FAILURE() << "no filler puts the copy ten bytes apart";
    return store;
}

// A's kind and a digit of its key length changed, so that its lengths lead to nothing whole, and a
// byte of the next entry B's value: the search stops at B, mended.
DamagedStore searchPastAMendableEntry() {
    DamagedStore store;
    store.written = {{"A", integerValue(5)}, {"B", stringValue("hello")}, {"C", integerValue(7)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    std::string bytes = SGUserDefaultStore::serialize(store.written);
    bytes = changed(bytes, placed[0].start, 's');
    bytes = changed(bytes, placed[0].start + 2, '3');
    store.bytes = changed(bytes, placed[1].key + 3, 'E');
    store.read = without(store.written, {"A"});
    return store;
}

// The text of an entry less its last line end (key: the new key Bz, or C's own) put before the whole
// entry C: one byte more, C's first made a line end, would mend it.
DamagedStore insertedBeforeAWholeEntry(const std::string& key) {
    DamagedStore store;
    store.written = {{"A", integerValue(5)}, {"C", stringValue("written")}, {"D", integerValue(7)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    std::string text = entryText(key, stringValue("inserted"));
    text.pop_back();
    store.bytes = SGUserDefaultStore::serialize(store.written).insert(placed[1].start, text);
    store.read = store.written;
    return store;
}

// A's value ends with the text of B = 999999 less its last line end (A's own ends it); B is 420. A
// check digit of A and a byte of its value changed: its lengths lead to the real B, and the copy ends
// there too.
DamagedStore copyEndingAValue() {
    DamagedStore store;
    std::string copy = entryText("B", integerValue(999999));
    copy.pop_back();
    store.written = {{"A", stringValue("names;" + copy)}, {"B", integerValue(420)}, {"C", integerValue(7)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    std::string bytes = SGUserDefaultStore::serialize(store.written);
    bytes = changed(bytes, placed[0].key - 3, bytes[placed[0].key - 3] == '0' ? '1' : '0');
    store.bytes = changed(bytes, placed[0].key + 1 + 2, 'M');
    store.read = without(store.written, {"A"});
    return store;
}

// A's value ends with the text of one entry, or of two one after the other, less the last one's line
// end (A's own ends it), and one byte of A's value before that text changed: A's own check mends it,
// though the text reads as whole entries up to A's end.
DamagedStore copiesEndingAValueChangedOnce(bool two) {
    DamagedStore store;
    std::string copy = (two ? entryText("Bb", stringValue("")) : "") + entryText("B", integerValue(999999));
    copy.pop_back();
    store.written = {{"A", stringValue("names;" + copy)}, {"B", integerValue(420)}, {"C", integerValue(7)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    store.bytes = changed(SGUserDefaultStore::serialize(store.written), placed[0].key + 1 + 2, 'M');
    store.read = store.written;
    return store;
}

// The same value with ten bytes before the copy (B = 9999, twenty bytes less its line end): A's value
// length 30 made 10 leads to the copy, and a byte of A's value changed.
DamagedStore lengthLandingOnACopy() {
    DamagedStore store;
    std::string copy = entryText("B", integerValue(9999));
    copy.pop_back();
    store.written = {{"A", stringValue(std::string(10, 'n') + copy)}, {"B", integerValue(420)}, {"C", integerValue(7)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    std::string bytes = SGUserDefaultStore::serialize(store.written);
    EXPECT_EQ(bytes.substr(placed[0].start, 7), "s 1 30 ");
    bytes = changed(bytes, placed[0].start + 4, '1');
    store.bytes = changed(bytes, placed[0].key + 1 + 4, 'M');
    store.read = without(store.written, {"A"});
    return store;
}

// The last entry's key opens as the last line does ("end "): a digit of its check changed, and two
// bytes of the last line.
DamagedStore lastLineChangedTwice() {
    DamagedStore store;
    store.written = {{"A", integerValue(5)}, {"end here", stringValue("0")}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    std::string bytes = SGUserDefaultStore::serialize(store.written);
    bytes = changed(bytes, placed[1].key - 2, bytes[placed[1].key - 2] == '0' ? '1' : '0');
    bytes = changed(bytes, placed[1].end, 'u');
    store.bytes = changed(bytes, bytes.size() - 3, 'X');
    store.read = store.written;
    return store;
}

// A's value holds the text of an entry with a wrong check digit, and damage changed that digit again:
// A's check puts back its own byte, not the one that would mend the text.
DamagedStore valueTextMendedOtherwise() {
    std::string text = entryText("K", integerValue(1));
    const std::size_t digit = text.find('\n') - 1;
    text[digit] = text[digit] == '0' ? '1' : '0';
    DamagedStore store;
    store.written = {{"A", stringValue("names;" + text + "more")}, {"B", integerValue(7)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    store.bytes = changed(SGUserDefaultStore::serialize(store.written), placed[0].key + 1 + 6 + digit, 'Z');
    store.read = store.written;
    return store;
}

// A's value holds the text of the empty entry with its key length made 1: damage that puts back the 0
// makes that text whole inside A, and A's check still puts back its own byte.
DamagedStore valueTextMadeWhole() {
    std::string text = entryText("", stringValue(""));
    text[2] = '1';
    DamagedStore store;
    store.written = {{"A", stringValue("names;" + text + "more")}, {"B", integerValue(7)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    store.bytes = changed(SGUserDefaultStore::serialize(store.written), placed[0].key + 1 + 6 + 2, '0');
    store.read = store.written;
    return store;
}

// Twenty entries, three neighbours with one changed byte each: KXP_Flag_721650's key length 15 made 95
// (its lengths then end where KXP_Flag_908231 ends), an "a" of the next key made "U", and the next one's
// first "K" made "C". Over the 113 bytes the 95 gives, a change of one byte of the next key also makes
// KXP_Flag_721650's check hold, by chance: the entries read from the length's own mend hold it.
DamagedStore grownLengthWithAChanceMendOverIt() {
    DamagedStore store;
    store.written = {{"KXP_Flag_437707", integerValue(-141895644211)},
                     {"KXP_Flag_721650", boolValue(false)},
                     {"KXP_Flag_839352pyewfkptq", integerValue(-15185)},
                     {"KXP_Flag_908231", boolValue(false)},
                     {"KXP_Inventory_233572", integerValue(-24)}};
    for (int n = 0; n < 15; ++n) {
        store.written["KXP_Inventory_" + std::to_string(300000 + n * 7919)] = integerValue(n * 37 - 100);
    }
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    std::string bytes = SGUserDefaultStore::serialize(store.written);
    EXPECT_EQ(bytes.substr(placed[1].start, 5), "b 15 ");
    bytes = changed(bytes, placed[1].start + 2, '9');
    bytes = changed(bytes, placed[2].key + 6, 'U');
    store.bytes = changed(bytes, placed[3].key, 'C');
    store.read = store.written;
    return store;
}

// A whole store KXP_A to KXP_E with the text of KXP_D = 999 less its last line end, then two bytes,
// inserted between KXP_A and KXP_B (before): the copy's mend (its next byte made its line end) is
// followed by a byte that no entry reads, and the real KXP_D (4) is read in the run that reaches the
// last line. Else the copy is inserted right after KXP_D, with two bytes before KXP_D so that only a
// search reaches it: the real KXP_D is followed by the copy itself.
DamagedStore entryTextInsertedBesideItsKey(bool before) {
    DamagedStore store;
    store.written = {{"KXP_A", integerValue(1)}, {"KXP_B", integerValue(2)}, {"KXP_C", integerValue(3)},
                     {"KXP_D", integerValue(4)}, {"KXP_E", integerValue(5)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    std::string copy = entryText("KXP_D", integerValue(999));
    copy.pop_back();
    const std::string bytes = SGUserDefaultStore::serialize(store.written);
    store.bytes = before ? std::string(bytes).insert(placed[1].start, copy + "#!")
                         : std::string(bytes).insert(placed[4].start, copy + "#!").insert(placed[3].start, "#!");
    store.read = store.written;
    return store;
}

// The last entry's value ends with the text of a bool entry less its value and line end, and its own
// line end is changed to the bool's value: that text then reads one changed byte from whole, its line
// end the last line's first byte, which no mend changes; the last entry's own mend stands (a mend
// passing the last line's start, refused itself, refuses no other).
DamagedStore textMendedOnlyThroughTheLastLine() {
    std::string text = entryText("KXP_Item_count_264908", boolValue(false));
    text.resize(text.size() - 2);
    DamagedStore store;
    store.written = {{"KXP_Lock_0", stringValue("94(7 zm" + text)}};
    const std::string bytes = SGUserDefaultStore::serialize(store.written);
    store.bytes = changed(bytes, bytes.rfind("\nend ") , '0');
    store.read = store.written;
    return store;
}

// A, B and C, B's value of the given length; the bytes of B's value the given distances from its entry's
// end (1: the value's last byte) changed by the given bits, one after another. Each change after the
// first, made instead of putting the first back, makes B's check hold too, over the same bytes: B's
// check singles none of them out, so none is taken (and B's lengths, whole, step over it).
DamagedStore changesOfOneSum(std::size_t length, const std::vector<std::pair<std::size_t, std::uint8_t>>& changes) {
    DamagedStore store;
    store.written = {{"A", integerValue(1)}, {"B", stringValue(std::string(length, 'n'))}, {"C", integerValue(3)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    const std::string bytes = SGUserDefaultStore::serialize(store.written);
    // A byte at distance d from B's end lies at placed[1].end - 1 - d.
    const auto with = [&](std::string damaged, std::size_t change) {
        const auto [distance, bits] = changes[change];
        damaged[placed[1].end - 1 - distance] = static_cast<char>(damaged[placed[1].end - 1 - distance] ^ bits);
        return damaged;
    };
    store.bytes = with(bytes, 0);
    for (std::size_t other = 1; other < changes.size(); ++other) {
        const std::string mended = with(store.bytes, other);
        sg::userdefaults::CheckedLine line;
        const char* entry = mended.data() + placed[1].start;
        EXPECT_EQ(sg::userdefaults::readCheckedLine(entry, placed[1].key - placed[1].start, line), nullptr);
        EXPECT_EQ(sg::userdefaults::entryCheck(entry, line, placed[1].end - placed[1].key), line.check) << other;
    }
    store.read = without(store.written, {"B"});
    return store;
}

// What changed in the store below: a byte of M's value before k's text, or a digit of k's check written
// wrong, put right (k's text made whole) or changed to another wrong one.
enum class TextDamage { before, madeWhole, changedAgain };

// M's value ends with the first line and key of an entry k, then the rest of M's value: k's value, which
// runs on through M's line end and the whole of Z when runsOn (k's own last line end is Z's), else ends
// with M's value (M's line end is k's). k's check holds over those bytes, but for one digit written
// wrong where damage changes that digit; a byte of Z's value is changed too where zChanged. Either way
// M's own check mends M, Z's mends Z, and no key k is read.
DamagedStore textOfAnEntryInsideAValue(bool runsOn, TextDamage damage, bool zChanged = false) {
    const std::string zText = entryText("Z", integerValue(26));
    const std::string rest = ";more names";
    const std::string body = "k" + rest + "\n" + (runsOn ? zText : "");
    const std::string line = "s 1 " + std::to_string(body.size() - 2);
    char check[16];
    std::snprintf(check, sizeof check, " %08x\n",
                  static_cast<unsigned>(sg::userdefaults::entryCheck(line.data(), line.size(), body.data(), body.size())));
    std::string text = line + check + "k" + rest;
    const std::size_t digit = line.size() + 1;
    const char right = text[digit];
    if (damage != TextDamage::before) {
        text[digit] = right == '0' ? '1' : '0';
    }
    DamagedStore store;
    store.written = {{"A", integerValue(5)}, {"M", stringValue("names;" + text)}, {"Z", integerValue(26)}};
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(store.written);
    const std::string bytes = SGUserDefaultStore::serialize(store.written);
    EXPECT_EQ(bytes.compare(placed[2].start, zText.size(), zText), 0);
    const std::size_t value = placed[1].key + 1;
    store.bytes = damage == TextDamage::before      ? changed(bytes, value + 2, 'M')
                  : damage == TextDamage::madeWhole ? changed(bytes, value + 6 + digit, right)
                                                    : changed(bytes, value + 6 + digit, right == '2' ? '3' : '2');
    if (zChanged) {
        store.bytes = changed(store.bytes, placed[2].key + 1, '3');
    }
    store.read = store.written;
    return store;
}

} // namespace

// Stores of damage that a step, a search, a mend or two copies of a key once took wrongly: every
// untouched entry and every entry with one changed byte reads as written, nothing is read out of a
// value, and the entry changed twice is lost.
TEST(SGUserDefaultCheckedSalvage, StepsSearchesMendsAndCopiesTakeOnlyWhatHolds) {
    const struct {
        const char* what;
        DamagedStore store;
    } cases[] = {
        {"a length landing exactly on a later entry over whole and mendable ones", lengthLandingOnALaterEntry()},
        {"a length landing on entry text inside the next entry's value", lengthLandingInsideAValue()},
        {"a search past an entry with one changed byte", searchPastAMendableEntry()},
        {"text of a new key before a whole entry, its line end missing", insertedBeforeAWholeEntry("Bz")},
        {"text of that entry's own key before it, its line end missing", insertedBeforeAWholeEntry("C")},
        {"a copy ending the value of an entry changed twice", copyEndingAValue()},
        {"a copy ending the value of an entry changed once", copiesEndingAValueChangedOnce(false)},
        {"two copies ending the value of an entry changed once", copiesEndingAValueChangedOnce(true)},
        {"a changed length digit leading to a copy inside the value", lengthLandingOnACopy()},
        {"a check digit changed before a last line changed twice", lastLineChangedTwice()},
        {"a changed byte of text in a value that another byte would mend", valueTextMendedOtherwise()},
        {"a changed byte of text in a value that makes it whole", valueTextMadeWhole()},
        {"text of an entry running on through the next one, a byte before it changed",
         textOfAnEntryInsideAValue(true, TextDamage::before)},
        {"text of an entry closing a value, made whole by the changed byte",
         textOfAnEntryInsideAValue(false, TextDamage::madeWhole)},
        {"text of an entry running on through the next one, made whole by the changed byte",
         textOfAnEntryInsideAValue(true, TextDamage::madeWhole)},
        {"text of an entry running on through the next one, its wrong check digit changed again",
         textOfAnEntryInsideAValue(true, TextDamage::changedAgain)},
        {"text of an entry running on through the next one, made whole by the changed byte but for one of the next",
         textOfAnEntryInsideAValue(true, TextDamage::madeWhole, true)},
        {"a length grown over two entries each changed once, a chance change over them mending it too",
         grownLengthWithAChanceMendOverIt()},
        {"the text of an entry less its line end, then two bytes, inserted before the entry of its key",
         entryTextInsertedBesideItsKey(true)},
        {"the text of an entry less its line end, then two bytes, inserted right after the entry of its key, "
         "which a search reached",
         entryTextInsertedBesideItsKey(false)},
        {"a value ending with text that its entry's changed line end leaves one byte from whole, there only "
         "through the last line",
         textMendedOnlyThroughTheLastLine()},
        {"one changed byte of a long value and exactly one other change of that value that makes its check "
         "hold, both ending it at one place (the nearest such pair of CRC-32)",
         changesOfOneSum(145400, {{100, 169}, {100 + 145212, 248}})},
        {"one changed byte of a long value and two other changes of that value that make its check hold",
         changesOfOneSum(2499400, {{100, 123}, {100 + 491576, 14}, {100 + 2499259, 17}})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(misread(c.store.read, c.store.bytes), "") << c.what;
    }
}

namespace {

// Twenty numbered entries drawn with the seed, the lock states among them.
Entries twentyEntries(std::uint32_t seed) {
    Entries entries = {{"KXP_LockStates", stringValue("World Lock:0;Arena:1")}};
    kxtest::addNumberedEntries(entries, 20, seed);
    return entries;
}

// What a salvage of the damaged bytes of the written entries (placed: their places before the damage)
// got wrong, empty when nothing: an entry with none of its bytes damaged (hits: the damage in each
// entry, in the file's order) or one changed byte, lost (but an untouched one where untouchedMayGo)
// or read otherwise, or a key neither written nor allowed.
std::string sweepFault(const Entries& written, const std::vector<kxtest::PlacedEntry>& placed,
                       const std::vector<int>& hits, const std::string& bytes, const std::string& allowed,
                       bool untouchedMayGo = false) {
    Entries salvaged;
    SGUserDefaultStore::salvage(bytes, salvaged);
    for (std::size_t n = 0; n < placed.size(); ++n) {
        const auto kept = salvaged.find(placed[n].name);
        const auto entry = written.find(placed[n].name);
        const bool gone = kept == salvaged.end() && hits[n] == 0 && untouchedMayGo;
        if (hits[n] <= 1 && !gone && (kept == salvaged.end() || !kxtest::sameEntries({*kept}, {*entry}))) {
            return placed[n].name + (kept == salvaged.end() ? " lost" : " read otherwise") + " with " +
                   std::to_string(hits[n]) + " damaged";
        }
    }
    for (const auto& entry : salvaged) {
        if (written.count(entry.first) == 0 && entry.first != allowed) {
            return "a key never written: " + entry.first;
        }
    }
    return "";
}

} // namespace

// 10,000 stores of twenty entries with three changed bytes each, anywhere after the header: every
// untouched entry and every entry with one changed byte reads as written, whatever its neighbours
// hold, and no key is read that was not written. In half the stores the lock states' value holds the
// text of another entry of the store with another value: there an untouched entry may be lost, never
// read with that value.
TEST(SGUserDefaultCheckedSalvage, ThreeChangedBytesKeepEveryEntryWithAtMostOne) {
    std::mt19937 random(77);
    int faults = 0;
    std::string firstFaults;
    for (int store = 0; store < 50; ++store) {
        Entries written = twentyEntries(static_cast<std::uint32_t>(store));
        const bool copy = store % 2 == 1;
        if (copy) {
            const std::string& named = std::next(written.begin(), 1 + store % 19)->first;
            written["KXP_LockStates"] = stringValue("names;" + entryText(named, integerValue(999999)) + "more");
        }
        const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(written);
        const std::string whole = SGUserDefaultStore::serialize(written);
        for (int round = 0; round < 200; ++round) {
            std::string bytes = whole;
            std::vector<int> hits(placed.size(), 0);
            for (int change = 0; change < 3; ++change) {
                const std::size_t at = std::uniform_int_distribution<std::size_t>(17, whole.size() - 1)(random);
                bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
                for (std::size_t n = 0; n < placed.size(); ++n) {
                    hits[n] += at >= placed[n].start && at < placed[n].end ? 1 : 0;
                }
            }
            const std::string fault = sweepFault(written, placed, hits, bytes, "", copy);
            if (!fault.empty() && ++faults <= 5) {
                firstFaults += "store " + std::to_string(store) + " round " + std::to_string(round) + ": " + fault + "\n";
            }
        }
    }
    EXPECT_EQ(faults, 0) << firstFaults;
}

namespace {

// A store of twenty entries with one changed byte in each of 2 to 4 neighbours: a length digit of the
// first, grown to end where the last ends, and one byte of each entry it reaches over; the changed
// bytes of one of those chosen so that one more change of a byte of the grown key also makes the first
// entry's check hold over that span (a chance the reading of many stores meets).
struct GrownOverChangedEntries {
    Entries written;
    std::string bytes;
};

// Such stores from the seed's twenty entries, up to count of them.
std::vector<GrownOverChangedEntries> grownOverChangedEntries(std::uint32_t seed, std::size_t count) {
    using sg::SGCrc32;
    // What each change of a byte with after bytes following it does to a sum: the xor of what its bits do.
    const auto byteChanges = [](std::size_t after) {
        std::array<std::uint32_t, 256> changes{};
        for (int bit = 0; bit < 8; ++bit) {
            const std::uint32_t change = SGCrc32::byteChange(static_cast<std::uint8_t>(1 << bit), after);
            for (int bits = 1 << bit; bits < 2 << bit; ++bits) {
                changes[static_cast<std::size_t>(bits)] = changes[static_cast<std::size_t>(bits - (1 << bit))] ^ change;
            }
        }
        return changes;
    };
    std::vector<GrownOverChangedEntries> found;
    std::mt19937 random(seed);
    const Entries written = twentyEntries(seed);
    const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(written);
    const std::string whole = SGUserDefaultStore::serialize(written);
    for (std::size_t first = 0; first + 1 < placed.size() && found.size() < count; ++first) {
        const kxtest::PlacedEntry& entry = placed[first];
        const std::size_t checkAt = entry.key - 10;
        std::uint32_t check = 0;
        sg::userdefaults::readHex8(whole.data() + checkAt + 1, check);
        for (std::size_t digit = entry.start + 2; digit < checkAt && found.size() < count; ++digit) {
            for (char to = '0'; to <= '9' && whole[digit] != ' '; ++to) {
                std::string line = whole.substr(entry.start, entry.key - entry.start);
                line[digit - entry.start] = to;
                sg::userdefaults::CheckedLine read;
                if (to == whole[digit] || sg::userdefaults::readCheckedLine(line.data(), line.size(), read) != nullptr) {
                    continue;
                }
                const std::size_t end = entry.key + read.keyLength + read.valueLength + 1;
                std::size_t last = first + 1;
                while (last + 1 < placed.size() && placed[last].end < end) {
                    ++last;
                }
                if (placed[last].end != end || last > first + 3 ||
                    sg::userdefaults::valueFault(read.kind, whole.data() + end - 1 - read.valueLength,
                                                 read.valueLength) != nullptr) {
                    continue;
                }
                // What each change of a byte of the grown key (and of a string's value) does to the sum.
                std::unordered_set<std::uint32_t> keyChanges;
                const std::size_t changeable = read.kind == 's' ? end - 1 : entry.key + read.keyLength;
                for (std::size_t at = entry.key; at < changeable; ++at) {
                    const std::array<std::uint32_t, 256> changes = byteChanges(end - 1 - at);
                    keyChanges.insert(changes.begin() + 1, changes.end());
                }
                // And of each byte of the entries reached over.
                std::vector<std::array<std::uint32_t, 256>> overChanges;
                for (std::size_t at = placed[first + 1].start; at < end; ++at) {
                    overChanges.push_back(byteChanges(end - 1 - at));
                }
                for (int round = 0; round < 64 && found.size() < count; ++round) {
                    std::string bytes = whole;
                    bytes[digit] = to;
                    for (std::size_t over = first + 1; over <= last; ++over) {
                        const std::size_t at = std::uniform_int_distribution<std::size_t>(
                            placed[over].start, placed[over].end - (over == last ? 2 : 1))(random);
                        bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
                    }
                    const std::size_t chosen = first + 1 + random() % (last - first);
                    std::copy(whole.begin() + static_cast<std::ptrdiff_t>(placed[chosen].start),
                              whole.begin() + static_cast<std::ptrdiff_t>(placed[chosen].end),
                              bytes.begin() + static_cast<std::ptrdiff_t>(placed[chosen].start));
                    const std::string span = line.substr(0, read.checkAt) + "\n" + bytes.substr(entry.key, end - entry.key);
                    const std::uint32_t difference = SGCrc32::add(0, span.data(), span.size()) ^ check;
                    bool chance = false;
                    for (std::size_t at = placed[chosen].start; !chance && at + (chosen == last ? 1 : 0) < placed[chosen].end; ++at) {
                        const std::array<std::uint32_t, 256>& changes = overChanges[at - placed[first + 1].start];
                        for (int bits = 1; bits < 256 && !chance; ++bits) {
                            chance = keyChanges.count(difference ^ changes[static_cast<std::size_t>(bits)]) != 0;
                            if (chance) {
                                bytes[at] = static_cast<char>(bytes[at] ^ bits);
                                found.push_back({written, bytes});
                            }
                        }
                    }
                }
            }
        }
    }
    return found;
}

} // namespace

// Stores of twenty entries with one changed byte in each of 2 to 4 neighbours, the first's length grown
// to end where the last ends, and a chance change of a byte over that span mending the first too: each
// reads as written (the entries read from the length's own mend hold the chance change).
TEST(SGUserDefaultCheckedSalvage, AGrownLengthOverChangedEntriesIsMendedWhereAChanceChangeAlsoMendsIt) {
    std::size_t stores = 0;
    int faults = 0;
    std::string firstFaults;
    for (std::uint32_t seed = 0; seed < 400 && stores < 40; ++seed) {
        for (const GrownOverChangedEntries& store : grownOverChangedEntries(seed, 2)) {
            ++stores;
            const std::string fault = misread(store.written, store.bytes);
            if (!fault.empty() && ++faults <= 5) {
                firstFaults += "seed " + std::to_string(seed) + ": " + fault + "\n";
            }
        }
    }
    EXPECT_EQ(stores, 40u);
    EXPECT_EQ(faults, 0) << firstFaults;
}

namespace {

// The shapes of the text of one entry k at the end of the lock states' value: closing it, or running on
// over the entries after it; its check holding, or one digit of it written wrong.
struct TextShape {
    std::size_t runsOver;
    bool oneOff;
};

// Twenty entries drawn with the seed, the lock states' value ending with k's text in the shape; into
// placed their places, into wrongDigit the file position of k's check digit written wrong (0 when none)
// and into rightDigit the digit it should be.
Entries storeWithText(std::uint32_t seed, const TextShape& shape, std::vector<kxtest::PlacedEntry>& placed,
                      std::size_t& wrongDigit, char& rightDigit) {
    Entries written = twentyEntries(seed);
    placed = kxtest::placedEntries(written);
    const std::size_t host = static_cast<std::size_t>(
        std::find_if(placed.begin(), placed.end(), [](const auto& entry) { return entry.name == "KXP_LockStates"; }) -
        placed.begin());
    const std::string whole = SGUserDefaultStore::serialize(written);
    const std::size_t last = std::min(host + shape.runsOver, placed.size() - 1);
    const std::string body = "k;more\n" + whole.substr(placed[host].end, placed[last].end - placed[host].end);
    const std::string line = "s 1 " + std::to_string(body.size() - 2);
    char check[16];
    std::snprintf(check, sizeof check, " %08x\n",
                  static_cast<unsigned>(sg::userdefaults::entryCheck(line.data(), line.size(), body.data(), body.size())));
    std::string text = line + check + "k;more";
    const std::size_t digit = line.size() + 1 + seed % 8;
    rightDigit = text[digit];
    if (shape.oneOff) {
        text[digit] = rightDigit == '0' ? '1' : '0';
    }
    written["KXP_LockStates"] = stringValue("World Lock:0;" + text);
    placed = kxtest::placedEntries(written);
    wrongDigit = shape.oneOff ? placed[host].key + 14 + 13 + digit : 0;
    return written;
}

} // namespace

// 7,920 stores of twenty entries whose lock states' value ends with the text of one entry k, closing
// it or running on over the one to three entries after it, its check holding or one digit from it,
// with one changed byte in the lock states' entry (anywhere, or, for the text one digit from whole,
// that digit put right or changed again) and one in another entry in half of them: every entry reads
// as written, and k is never read.
TEST(SGUserDefaultCheckedSalvage, TheTextOfOneEntryInsideAValueNeverStopsItsMend) {
    const TextShape shapes[] = {{0, false}, {0, true}, {1, false}, {1, true}, {3, false}, {3, true}};
    std::mt19937 random(80);
    int faults = 0;
    std::string firstFaults;
    for (std::uint32_t store = 0; store < 40; ++store) {
        for (const TextShape& shape : shapes) {
            std::vector<kxtest::PlacedEntry> placed;
            std::size_t wrongDigit = 0;
            char rightDigit = 0;
            const Entries written = storeWithText(store, shape, placed, wrongDigit, rightDigit);
            const std::string whole = SGUserDefaultStore::serialize(written);
            const auto host = std::find_if(placed.begin(), placed.end(),
                                           [](const auto& entry) { return entry.name == "KXP_LockStates"; });
            for (int round = 0; round < 33; ++round) {
                std::string bytes = whole;
                if (wrongDigit != 0 && round % 3 != 2) {
                    bytes[wrongDigit] = round % 3 == 0 ? rightDigit : (rightDigit == '7' ? '8' : '7');
                    if (bytes[wrongDigit] == whole[wrongDigit]) {
                        bytes[wrongDigit] = '9';
                    }
                } else {
                    const std::size_t at = std::uniform_int_distribution<std::size_t>(host->start, host->end - 1)(random);
                    bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
                }
                if (round % 2 == 1) {
                    const kxtest::PlacedEntry* other = &*host;
                    while (other == &*host) {
                        other = &placed[std::uniform_int_distribution<std::size_t>(0, placed.size() - 1)(random)];
                    }
                    const std::size_t at = std::uniform_int_distribution<std::size_t>(other->start, other->end - 1)(random);
                    bytes[at] = static_cast<char>(bytes[at] ^ std::uniform_int_distribution<int>(1, 255)(random));
                }
                const std::string fault = misread(written, bytes);
                if (!fault.empty() && ++faults <= 5) {
                    firstFaults += "store " + std::to_string(store) + " running over " + std::to_string(shape.runsOver) +
                                   (shape.oneOff ? ", one digit off" : "") + " round " + std::to_string(round) + ": " +
                                   fault + "\n";
                }
            }
        }
    }
    EXPECT_EQ(faults, 0) << firstFaults;
}

// 10,000 insertions into stores of twenty entries, a quarter of them the text of an entry less its last
// line end (of a key of the store or a new one), the others random bytes: no untouched entry is lost or
// read otherwise; the entry the bytes went into may be lost, and the inserted key read.
TEST(SGUserDefaultCheckedSalvage, InsertedBytesNeverChangeAnUntouchedEntry) {
    std::mt19937 random(78);
    int faults = 0;
    std::string firstFaults;
    for (int store = 0; store < 50; ++store) {
        const Entries written = twentyEntries(static_cast<std::uint32_t>(100 + store));
        const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(written);
        const std::string whole = SGUserDefaultStore::serialize(written);
        for (int round = 0; round < 200; ++round) {
            std::string text;
            std::string key;
            if (random() % 4 == 0) {
                key = random() % 2 == 0 ? placed[random() % placed.size()].name : "KXP_New_" + std::to_string(round);
                text = entryText(key, random() % 2 == 0 ? integerValue(static_cast<std::int64_t>(random() % 100000))
                                                        : stringValue(std::to_string(random() % 100) + ":9"));
                text.pop_back();
            } else {
                for (std::size_t n = 1 + random() % 8; n > 0; --n) {
                    text += static_cast<char>(random() % 256);
                }
            }
            const std::size_t at = std::uniform_int_distribution<std::size_t>(17, placed.back().end)(random);
            std::vector<int> hits(placed.size(), 0);
            for (std::size_t n = 0; n < placed.size(); ++n) {
                hits[n] = at > placed[n].start && at < placed[n].end ? 2 : 0;
            }
            const std::string fault = sweepFault(written, placed, hits, std::string(whole).insert(at, text), key);
            if (!fault.empty() && ++faults <= 5) {
                firstFaults += "store " + std::to_string(store) + " round " + std::to_string(round) + " at " +
                               std::to_string(at) + ": " + fault + "\n";
            }
        }
    }
    EXPECT_EQ(faults, 0) << firstFaults;
}

namespace {

// One run of bytes inserted into a store: random bytes, or the text of an entry less its last line end
// (of a key of the store or a new one, with a value of its own), then two to four random bytes.
std::string insertedRun(std::mt19937& random, const std::vector<kxtest::PlacedEntry>& placed, bool entry,
                        std::string& key) {
    std::string text;
    const auto randomBytes = [&random](std::size_t count) {
        std::string bytes;
        for (; count > 0; --count) {
            bytes += static_cast<char>(random() % 256);
        }
        return bytes;
    };
    if (!entry) {
        return randomBytes(1 + random() % 8);
    }
    key = random() % 2 == 0 ? placed[random() % placed.size()].name : "KXP_New_" + std::to_string(random() % 1000);
    text = entryText(key, random() % 2 == 0 ? integerValue(static_cast<std::int64_t>(random() % 100000))
                                            : stringValue(std::to_string(random() % 100) + ":9"));
    text.pop_back();
    // Two to four bytes after it, the first of them not a line end (which would make the text whole).
    std::string after = randomBytes(2 + random() % 3);
    after[0] = after[0] == '\n' ? '#' : after[0];
    return text + after;
}

} // namespace

// 10,000 stores of twenty entries with one to three runs of bytes inserted between or into entries:
// one of them the text of an entry less its last line end, then two to four bytes (before or after the
// entry of its key), the others random bytes. No entry the runs left untouched is read with another
// value, nor lost.
TEST(SGUserDefaultCheckedSalvage, InsertedRunsWithEntryTextNeverChangeAnUntouchedEntry) {
    std::mt19937 random(79);
    int faults = 0;
    std::string firstFaults;
    for (int store = 0; store < 50; ++store) {
        const Entries written = twentyEntries(static_cast<std::uint32_t>(300 + store));
        const std::vector<kxtest::PlacedEntry> placed = kxtest::placedEntries(written);
        const std::string whole = SGUserDefaultStore::serialize(written);
        for (int round = 0; round < 200; ++round) {
            std::vector<std::pair<std::size_t, std::string>> runs;
            std::vector<std::string> keys;
            for (std::size_t n = 1 + random() % 3; n > 0; --n) {
                std::string key;
                const std::size_t at = std::uniform_int_distribution<std::size_t>(17, placed.back().end)(random);
                runs.emplace_back(at, insertedRun(random, placed, n == 1, key));
                keys.push_back(key);
            }
            std::sort(runs.begin(), runs.end());
            std::string bytes = whole;
            std::vector<int> hits(placed.size(), 0);
            for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
                bytes.insert(run->first, run->second);
                for (std::size_t n = 0; n < placed.size(); ++n) {
                    hits[n] += run->first > placed[n].start && run->first < placed[n].end ? 2 : 0;
                }
            }
            Entries salvaged;
            SGUserDefaultStore::salvage(bytes, salvaged);
            std::string fault;
            for (std::size_t n = 0; n < placed.size() && fault.empty(); ++n) {
                const auto kept = salvaged.find(placed[n].name);
                if (hits[n] == 0 && (kept == salvaged.end() || !kxtest::sameEntries({*kept}, {*written.find(placed[n].name)}))) {
                    fault = placed[n].name + (kept == salvaged.end() ? " lost" : " read otherwise");
                }
            }
            for (const auto& entry : salvaged) {
                if (fault.empty() && written.count(entry.first) == 0 &&
                    std::find(keys.begin(), keys.end(), entry.first) == keys.end()) {
                    fault = "a key never written: " + entry.first;
                }
            }
            if (!fault.empty() && ++faults <= 5) {
                firstFaults += "store " + std::to_string(store) + " round " + std::to_string(round) + ": " + fault + "\n";
            }
        }
    }
    EXPECT_EQ(faults, 0) << firstFaults;
}

namespace {

// Entries a0 to a9 with a line "s 1 <n> <check>" before a1, a3 and a5, each claiming a length that ends
// where the next but one starts (the last one: where the last line starts); the first line's check is
// made to hold under one change of the second line's last check digit.
std::string linesBetweenEntries() {
    std::vector<std::string> entries;
    for (int n = 0; n < 10; ++n) {
        entries.push_back(entryText("a" + std::to_string(n), integerValue(100 + n)));
    }
    // The entries after each line.
    const std::string after[3] = {entries[1] + entries[2], entries[3] + entries[4],
                                  entries[5] + entries[6] + entries[7] + entries[8] + entries[9]};
    std::string lines[3];
    lines[2] = "s 1 " + std::to_string(after[2].size() - 2) + " 0badc0de\n";
    lines[1] = "s 1 " + std::to_string(after[1].size() + lines[2].size() + after[2].size() - 2) + " 0badc0de\n";
    // The first one's body: the bytes after it up to the third, with the second's last check digit changed.
    std::string body = after[0] + lines[1] + after[1];
    body[after[0].size() + lines[1].size() - 2] = '0';
    const std::string line = "s 1 " + std::to_string(body.size() - 2);
    char check[16];
    std::snprintf(check, sizeof check, " %08x\n",
                  static_cast<unsigned>(sg::userdefaults::entryCheck(line.data(), line.size(), body.data(), body.size())));
    lines[0] = line + check;
    return storeOf({entries[0], lines[0], after[0], lines[1], after[1], lines[2], after[2]});
}

// The keys a salvage of the bytes reads, in order, each followed by a space.
std::string keysRead(const std::string& bytes) {
    Entries read;
    SGUserDefaultStore::salvage(bytes, read);
    std::string keys;
    for (const auto& entry : read) {
        keys += entry.first + " ";
    }
    return keys;
}

} // namespace

// Text shaped like entries, written between a store's entries, is read as entries, with what that
// costs: lines claiming lengths that end where a later one starts, one of them mended by a change
// inside the next, read as one entry over the whole entries and the line between (lost; its key, a
// byte of the first of them, never written); the whole text of an entry written after the real one,
// whose value is the one read.
TEST(SGUserDefaultCheckedSalvage, EntryTextWrittenBetweenEntriesIsReadAsEntries) {
    EXPECT_EQ(keysRead(linesBetweenEntries()), "a0 a5 a6 a7 a8 a9 i ");
    const Entries read = [] {
        Entries entries;
        SGUserDefaultStore::salvage(storeOf({entryText("A", integerValue(1)), entryText("N", stringValue("good")),
                                             entryText("N", stringValue("evil")), entryText("O", integerValue(2))}),
                                    entries);
        return entries;
    }();
    EXPECT_TRUE(kxtest::sameEntries(read, {{"A", integerValue(1)}, {"N", stringValue("evil")}, {"O", integerValue(2)}}));
}

// Two copies of N, each alone in a run between entries that no mend, step or search passes (their
// kinds and a value byte changed): nothing tells which is real, so neither is kept, a log line names
// the key, and the other entries read as written.
TEST(SGUserDefaultCheckedSalvage, OfTwoCopiesThatNothingTellsApartNeitherIsKept) {
    const auto broken = [](const std::string& key) {
        std::string text = entryText(key, stringValue("names"));
        text[0] = '#';
        text[text.size() - 2] = '#';
        return text;
    };
    const kxtest::LoadedDamagedStore loaded(storeOf({broken("A"), entryText("N", stringValue("one")), broken("P"),
                                                     entryText("N", stringValue("two")), broken("Y"),
                                                     entryText("Z", integerValue(7))}));
    EXPECT_FALSE(loaded.whole);
    EXPECT_NE(loaded.log.find(loaded.undecidedLine("N")), std::string::npos) << loaded.log;
    EXPECT_TRUE(kxtest::sameEntries(loaded.store.entries(), {{"Z", integerValue(7)}})) << loaded.log;
}
