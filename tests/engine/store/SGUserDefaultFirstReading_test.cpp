// The reading of a damaged store of the first format by its one principle: entries that read whole are
// the player's (the fewest left unexplained, then the fewest holding another's start, then the most
// taken; where readings tie, only what all take), and a reading whose mended entries give the last
// line's count and checksum is read whole. The fixtures are the shapes found losing untouched entries
// before: lengths changed to reach exactly over whole notes (one entry, or two neighbours), and lines
// shaped as first lines beside a plain entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/store/SGUserDefaultFirstMend.h"
#include "engine/store/SGUserDefaultFirstReading.h"
#include "engine/store/SGUserDefaultFirstSalvage.h"
#include "engine/store/SGUserDefaultFormat.h"
#include "engine/store/SGUserDefaultStore.h"
#include "tests/support/SameUserDefaultEntries.h"
#include "tests/support/UserDefaultsFormatOne.h"

using sg::SGUserDefaultStore;

namespace {

// One entry of a fixture: kind, key, value as text.
struct FixtureEntry {
    char kind;
    const char* key;
    const char* value;
};

SGUserDefaultStore::Entries entriesOf(const std::vector<FixtureEntry>& fixture) {
    SGUserDefaultStore store("unused");
    for (const FixtureEntry& entry : fixture) {
        if (entry.kind == 'i') {
            store.setInteger(entry.key, std::stoll(entry.value));
        } else if (entry.kind == 'b') {
            store.setBool(entry.key, entry.value[0] == '1');
        } else {
            store.setString(entry.key, entry.value);
        }
    }
    return store.entries();
}

// A change of the written bytes: the first place of text (after the place of after, when given), moved
// on by offset, made becomes.
struct TextChange {
    const char* after;
    const char* text;
    std::size_t offset;
    char becomes;
};

std::string damaged(const std::string& written, const std::vector<TextChange>& changes) {
    std::string bytes = written;
    for (const TextChange& change : changes) {
        const std::size_t from = change.after ? written.find(change.after) : 0;
        const std::size_t at = written.find(change.text, from);
        EXPECT_NE(at, std::string::npos) << change.text;
        if (at != std::string::npos) {
            bytes[at + change.offset] = change.becomes;
        }
    }
    return bytes;
}

SGUserDefaultStore::Entries salvaged(const std::string& bytes, bool* exact = nullptr) {
    SGUserDefaultStore::Entries read;
    bool wasExact = false;
    sg::userdefaults::salvageFirstFormat(bytes, read, wasExact);
    if (exact) {
        *exact = wasExact;
    }
    return read;
}

// The last line's checksum with one hex digit changed: the checksum then confirms no reading.
std::string spoiled(std::string bytes) {
    char& digit = bytes[bytes.size() - 2];
    digit = digit == '0' ? '1' : '0';
    return bytes;
}

const std::vector<FixtureEntry> kFourNotes = {
    {'i', "KXP_A", "7"},
    {'s', "KXP_B", "uzdH\nUyye\nQQQQ"},
    {'s', "KXP_C", "DMFcH\n\nu\n:_Tfbwq"},
    {'s', "KXP_D", "\nAGzjJor)\nb?Ka"},
};

std::vector<FixtureEntry> withE(std::vector<FixtureEntry> fixture) {
    fixture.push_back({'i', "KXP_E", "5"});
    return fixture;
}

const std::vector<FixtureEntry> kElevenEntries = {
    {'s', "KXP_,N?Jji", "xr\neEbuRmd\ntJ"},
    {'b', "KXP_C-f:Yp", "1"},
    {'s', "KXP_CcWEVk", "KjU"},
    {'s', "KXP_D!ia-C", ")()yX\nhz_\n!.QEGeP\n?cTQ"},
    {'s', "KXP_E?)twX", "PXF"},
    {'s', "KXP_G:kbt,", ":oZwAc?"},
    {'i', "KXP__!Uqek", "1692493"},
    {'s', "KXP_b,qQRu", "HQxJPiN_\nKzTviY\nURbX:p,:\np"},
    {'s', "KXP_bFNuBi", "-Y,\nD(Wvm"},
    {'s', "KXP_poZNUW", "gm\n\nDLd\nqkjWtj"},
    {'s', "KXP_tnhdvy", "Gy"},
};

// A store found losing an untouched plain entry beside lines shaped as first lines (its second entry,
// KXP_Inventory_99, untouched; the first entry's key length 20 made 28 and its line end made "1", the
// third's value length line end made "4").
const char kFirstLinesBeside[] =
    "KXUserDefaults 1\ni 28 2\nKXP_Inventory_759747461s 16 23\nKXP_Inventory_993MC2N1J4aaBBXJZ1.G 7Vp!\ns 20 "
    "2384KXP_Item_count_179696S BpKi d37lWmQs 1 78\n\ni b 15\ns 1 20\n 507s 13 4\n\n11 2b 1\ns 13 35\n3 215\n40\ni 1 "
    "702\n\ns 16 189\ns 15 551\n\ni 16 42i 1 35\ni 17 683\n2\ns 11 108\n\ns 9 15\n\nb 0 0\nb 7 21\ns 14 415\n\n\ns "
    "0 0\n\ni 12 17\ni 2 7\ni \ni 13 340\n16 75\n\ni 13 738\n\ns 10 494\n\ns 10 243\n\nb 21 1\nKXP_Item_count_"
    "3639790\nend 4 63541966\n";

// The shapes: what must read as written, with the last line as written (its checksum confirms
// the mended entries too) and with its checksum spoiled (only the untouched entries are promised).
TEST(SGUserDefaultFirstReading, LengthsReachingExactlyOverWholeNotesLoseNoUntouchedEntry) {
    const struct {
        const char* what;
        std::vector<FixtureEntry> fixture;
        std::vector<TextChange> changes;
        // The damaged entries (read as written only where the checksum confirms their mend).
        std::vector<std::string> damagedKeys;
    } cases[] = {
        {"B's value length 14 made 70, ending where D ends",
         kFourNotes,
         {{nullptr, "s 5 14\nKXP_B", 4, '7'}, {nullptr, "s 5 14\nKXP_B", 5, '0'}},
         {"KXP_B"}},
        {"the same with a plain E after D",
         withE(kFourNotes),
         {{nullptr, "s 5 14\nKXP_B", 4, '7'}, {nullptr, "s 5 14\nKXP_B", 5, '0'}},
         {"KXP_B"}},
        {"two neighbours' lengths, 26 made 86 and 14 made 34, ending one entry later each",
         kElevenEntries,
         {{nullptr, "s 10 26\nKXP_b,qQRu", 5, '8'}, {nullptr, "s 10 14\nKXP_poZNUW", 5, '3'}},
         {"KXP_b,qQRu", "KXP_poZNUW"}},
        {"B's kind made d and a length digit made no digit",
         kFourNotes,
         {{nullptr, "s 5 14\nKXP_B", 0, 'd'}, {nullptr, "s 5 14\nKXP_B", 4, '\''}},
         {"KXP_B"}},
        {"B's kind made d and a value length digit made a line end",
         kFourNotes,
         {{nullptr, "s 5 14\nKXP_B", 0, 'd'}, {nullptr, "s 5 14\nKXP_B", 5, '\n'}},
         {"KXP_B"}},
        {"B's key length made a space and its last line end made x",
         kFourNotes,
         {{nullptr, "s 5 14\nKXP_B", 2, ' '}, {nullptr, "QQQQ\ns 5", 4, 'x'}},
         {"KXP_B"}},
        {"both digits of B's value length made no digits",
         kFourNotes,
         {{nullptr, "s 5 14\nKXP_B", 4, 'x'}, {nullptr, "s 5 14\nKXP_B", 5, '?'}},
         {"KXP_B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SGUserDefaultStore::Entries entries = entriesOf(c.fixture);
        const std::string bytes = damaged(kxtest::serializeFormatOne(entries), c.changes);
        bool exact = false;
        EXPECT_TRUE(kxtest::sameEntries(salvaged(bytes, &exact), entries));
        EXPECT_TRUE(exact);
        SGUserDefaultStore::Entries untouched = entries;
        for (const std::string& key : c.damagedKeys) {
            untouched.erase(key);
        }
        SGUserDefaultStore::Entries read = salvaged(spoiled(bytes));
        for (const std::string& key : c.damagedKeys) {
            read.erase(key);
        }
        EXPECT_TRUE(kxtest::sameEntries(read, untouched));
    }
    const SGUserDefaultStore::Entries read = salvaged(kFirstLinesBeside);
    ASSERT_EQ(read.count("KXP_Inventory_99"), 1u);
    EXPECT_EQ(read.at("KXP_Inventory_99").text, "3MC2N1J4aaBBXJZ1.G 7Vp!");
    ASSERT_EQ(read.count("KXP_Item_count_363979"), 1u);
    EXPECT_FALSE(read.at("KXP_Item_count_363979").boolean);
}

// A damaged entry whose changed lengths (three changed bytes, past what a mend puts back) make it read
// whole over the next entry, which reads whole too: of the two readings, each leaving one of them
// unexplained, the one taking the entry reached over is kept (rule 5): the damaged entry's value
// holding it, its key holding it whole, or its key holding its first line. And an untouched entry
// before one damaged past mending, whose value length with one changed digit would reach over it: a
// mend explains it as well, but the reading that takes it takes one entry more.
TEST(SGUserDefaultFirstReading, AWholeEntryBeatsTheDamagedLengthReachingOverIt) {
    const std::vector<FixtureEntry> scores = {
        {'i', "KXP_Score_42", "1722"},
        {'s', "KXP_Score_66", "xtJz ratImet,iT!B"},
        {'s', "KXP_Score_79", "mA7x:fzo21J/_rJGe4(a"},
        {'i', "KXP_World", "8937"},
    };
    const std::vector<FixtureEntry> refills = {
        {'s', "KXP_Refill_489583", "arBnqNnqsf(PE;kscxGV"},
        {'s', "KXP_Refill_57", "LcKz"},
        {'b', "KXP_Score_1", "1"},
    };
    const std::vector<FixtureEntry> distances = {
        {'b', "KXP_Checkpoint_7", "0"},
        {'b', "KXP_Distance_11", "1"},
        {'b', "KXP_Distance_20", "0"},
        {'i', "KXP_Flag_24", "64"},
    };
    const std::vector<FixtureEntry> beforeBroken = {
        {'s', "KXP_U", "abcdefghijk"},
        {'i', "KXP_V", "12345678"},
        {'b', "KXP_W", "1"},
    };
    const struct {
        const char* what;
        const std::vector<FixtureEntry>* fixture;
        std::vector<TextChange> changes;
        const char* damagedKey;
    } cases[] = {
        {"the value length 17 made 25, its line end made W: the value holds the next first line",
         &scores,
         {{nullptr, "s 12 17\nKXP_Score_66", 5, '2'},
          {nullptr, "s 12 17\nKXP_Score_66", 6, '5'},
          {"KXP_Score_66", "B\ns 12 20", 1, 'W'}},
         "KXP_Score_66"},
        {"the key length 17 made 42, its line end made 4: the key holds the next entry whole",
         &refills,
         {{nullptr, "s 17 20\nKXP_Refill", 2, '4'},
          {nullptr, "s 17 20\nKXP_Refill", 3, '2'},
          {"KXP_Refill_489583", "GV\ns 13", 2, '4'}},
         "KXP_Refill_489583"},
        {"the key length 15 made 22, its line end made 3: the key holds the next first line",
         &distances,
         {{nullptr, "b 15 1\nKXP_Distance_11", 2, '2'},
          {nullptr, "b 15 1\nKXP_Distance_11", 3, '2'},
          {"KXP_Distance_11", "1\nb 15 1\nKXP_Distance_20", 1, '3'}},
         "KXP_Distance_11"},
        {"the next entry's first line broken past mending; one more value length digit (11 made 31) "
         "would reach over it",
         &beforeBroken,
         {{nullptr, "i 5 8\nKXP_V", 0, '#'}, {nullptr, "i 5 8\nKXP_V", 2, '?'}, {nullptr, "i 5 8\nKXP_V", 4, '@'}},
         "KXP_V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SGUserDefaultStore::Entries entries = entriesOf(*c.fixture);
        const std::string bytes = damaged(kxtest::serializeFormatOne(entries), c.changes);
        SGUserDefaultStore::Entries read = salvaged(bytes);
        entries.erase(c.damagedKey);
        for (const auto& [key, value] : entries) {
            ASSERT_EQ(read.count(key), 1u) << key;
            EXPECT_TRUE(kxtest::sameEntries({*read.find(key)}, {{key, value}})) << key;
        }
        EXPECT_EQ(read.size(), entries.size());
    }
}

// A key read twice where one copy is a whole entry that no reading takes: KXP_E's value length 10 made
// 23 (reaching over KXP_F, explained as its mend), and KXP_F's key made "KXP_E". The untaken copy
// counts where it stands (rule 8): nothing tells the two copies apart, so neither is read and the key
// is named; KXP_E is never given KXP_F's value.
TEST(SGUserDefaultFirstReading, AnUntakenWholeEntryKeepsADamagedCopyOfItsKeyFromBeingReadUnopposed) {
    const SGUserDefaultStore::Entries entries =
        entriesOf({{'s', "KXP_A", "abc"}, {'s', "KXP_E", "helloworld"}, {'i', "KXP_F", "5"}, {'b', "KXP_G", "1"}});
    const std::string bytes = damaged(kxtest::serializeFormatOne(entries), {{nullptr, "s 5 10\nKXP_E", 4, '2'},
                                                                            {nullptr, "s 5 10\nKXP_E", 5, '3'},
                                                                            {nullptr, "i 5 1\nKXP_F", 10, 'E'}});
    SGUserDefaultStore::Entries read;
    bool exact = false;
    std::vector<std::string> undecided;
    sg::userdefaults::salvageFirstFormat(bytes, read, exact, &undecided);
    EXPECT_EQ(read.count("KXP_E"), 0u);
    EXPECT_EQ(undecided, std::vector<std::string>{"KXP_E"});
    EXPECT_EQ(read.count("KXP_A"), 1u);
    EXPECT_EQ(read.count("KXP_G"), 1u);
}

// Untaken whole entries count where they stand, joined to something on one side only: text of an
// entry inside a string value, its key the value's own, stays a copy of that key opposing it, so the
// key is lost rather than read with the text's value. Found by random damage: the bytes after a long
// integer's digits zeroed (the text joined on its left to a whole entry read inside the value), and
// runs of bytes inserted (the text joined on its right to the whole entry after the value).
TEST(SGUserDefaultFirstReading, AnUntakenWholeEntryJoinedOnOneSideOpposesACopyOfItsKey) {
    std::string zeroed = "KXUserDefaults 1\ni 15 2\nKXP_Distance_4339\ns 11 32\nKXP_Flag_42/rpMb 11 1\nKXP_Flag_42"
        "0\nb 13 0\nH\ni 21 13\nKXP_Item_count_3409562153761608963\ni 11 2\nKXP_Lock_7225\ni 16 2"
        "\nKXP_Score_97942932\nend 5 123df7fd\n";
    const std::size_t zerosFrom = zeroed.find("8963\ni 11") + 3;
    zeroed.replace(zerosFrom, std::string::npos, std::string(zeroed.size() - zerosFrom, '\0'));
    const std::string inserted = "KXUserDefaults 1\ns 11 7\nKXP_Score_4_y.m0aOi 8 14\nKXP_C7Uz15256935228849\ni 16 14\nKXP_Inv"
        "entory_1414587716307085\x03"
        "s 17 36\nKXP_Item_count_31VZHTf3A i 17 3\nKXP_Item_count_31-35\n\ni 21 13\nKXP_Item_count_40"
        "47407127560691603\ni 15 5\nKXP_Lock_20679274833\nb 11 1\nKXP_Score_40\xb5"
        "b 11 1\nKXP_Score_41\nend 5 ffcf4a88\n";
    const struct {
        const char* what;
        std::string bytes;
        const char* key;
    } cases[] = {
        {"joined on the left", zeroed, "KXP_Flag_42"},
        {"joined on the right", inserted, "KXP_Item_count_31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SGUserDefaultStore::Entries read;
        bool exact = false;
        std::vector<std::string> undecided;
        sg::userdefaults::salvageFirstFormat(c.bytes, read, exact, &undecided);
        EXPECT_EQ(read.count(c.key), 0u);
        EXPECT_EQ(undecided, std::vector<std::string>{c.key});
    }
}

// The header and the last line damaged, and a key that reads "end " or one byte from it among the
// file's last bytes:
// the line from there to the file's end holds another line end, so it is no last line; the entry
// reads as written. Two bytes of "end " changed and one of the checksum ("endf" one byte from "end "),
// or the first byte of "end " changed (the key "end efau" reading "end " exactly).
TEST(SGUserDefaultFirstReading, TextInAKeyIsNotTakenForTheLastLineAcrossALineEnd) {
    const struct {
        const char* key;
        std::vector<std::pair<std::size_t, char>> lastLineChanges;
    } cases[] = {
        {"Usendfa!", {{1, '\xde'}, {3, '\x1b'}, {15, 'x'}}},
        {"end efau", {{0, '\x1e'}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const SGUserDefaultStore::Entries entries = entriesOf({{'b', c.key, "0"}});
        std::string bytes = kxtest::serializeFormatOne(entries);
        const std::size_t last = bytes.rfind("end ");
        for (const auto& [offset, becomes] : c.lastLineChanges) {
            bytes[last + offset] = becomes;
        }
        bytes[3] = '=';
        EXPECT_TRUE(kxtest::sameEntries(salvaged(bytes), entries));
    }
}

} // namespace

namespace {

// One store as the checker found it: written, then damaged; the keys that must read as written.
struct FoundStore {
    const char* what;
    std::string written;
    std::string damaged;
    std::vector<std::string> asWritten;
};

} // namespace

// A copy of the first key made by one changed byte, and one key between the copies changed so that it
// sorts below them with no key read before the pair (the header bounding it): the same bytes are those
// of a store whose first key was the damaged one, so the key between decides nothing, nor does the
// checksum (two changed bytes), and the first key is lost, never read with its damaged copy's value.
// The second store: the key between untouched, a value changed elsewhere; the copy's twin is a store
// whose key between was moved below it, so again nothing decides.
TEST(SGUserDefaultFirstReading, AKeyBetweenCopiesThatDamageCouldHaveMovedDecidesNothing) {
    const std::string counts = kxtest::serializeFormatOne(entriesOf(
        {{'i', "KXP_Item_count_13", "9028"}, {'i', "KXP_Item_count_16", "31369"}, {'i', "KXP_Item_count_19", "99051"}}));
    std::string countsDamaged = counts;
    ASSERT_EQ(counts.substr(98, 2), "19");
    ASSERT_EQ(counts.substr(53, 2), "KX");
    countsDamaged[99] = '3';
    countsDamaged[54] = '\x1b';
    const FoundStore stores[] = {
        {"three item counts, the third made the first's copy, the second made to sort below it", counts,
         countsDamaged, {}},
        {"the first key copied by a later one, another value changed: the key between, below the later copy",
         std::string("KXUserDefaults 1\nb 17 1\nKXP_Checkpoint_121\nb 21 1\nKXP_Checkpoint_3995131\ni 17 3\n"
                     "KXP_Checkpoint_72-77\ni 15 2\nKXP_Flag_28323523\ni 15 6\nKXP_Flag_448254857177\nend 5 e2b56821\n"),
         std::string("KXUserDefaults 1\nb 17 1\nKXP_Checkpoint_121\nb 21 1\nKXP_Checkpoint_3995131\ni 17 3\n"
                     "KXP_Checkpoint_12-77\ni 15 2\nKXP_Flag_28323523\ni 15 6\nKXP_Flag_448254857167\nend 5 e2b56821\n"),
         {"KXP_Checkpoint_399513", "KXP_Flag_283235"}},
    };
    const char* const lost[] = {"KXP_Item_count_13", "KXP_Checkpoint_12"};
    for (std::size_t k = 0; k < 2; ++k) {
        const FoundStore& store = stores[k];
        SCOPED_TRACE(store.what);
        SGUserDefaultStore::Entries written;
        std::string reason;
        ASSERT_TRUE(SGUserDefaultStore::parse(store.written, written, &reason)) << reason;
        const SGUserDefaultStore::Entries read = salvaged(store.damaged);
        EXPECT_EQ(read.count(lost[k]), 0u) << lost[k];
        for (const std::string& key : store.asWritten) {
            ASSERT_EQ(read.count(key), 1u) << key;
            EXPECT_TRUE(kxtest::sameEntries({*read.find(key)}, {*written.find(key)})) << key;
        }
    }
}

// KXP_B's key made KXP_C's, right before it: no key stands between the two copies. The value of KXP_D,
// right after the real copy, and those of KXP_F and KXP_H, far from both, are damaged: the damage beside
// the real copy counts only against it (the made copy real would take three changed bytes, the real one
// four), but with no key between to name a copy, KXP_C is lost, never read with KXP_B's value.
TEST(SGUserDefaultFirstReading, DamageAloneNamesNoCopyReal) {
    const SGUserDefaultStore::Entries entries = entriesOf(
        {{'i', "KXP_A", "165"}, {'i', "KXP_B", "166"}, {'i', "KXP_C", "167"}, {'i', "KXP_D", "168"}, {'i', "KXP_E", "169"},
         {'i', "KXP_F", "170"}, {'i', "KXP_G", "171"}, {'i', "KXP_H", "172"}, {'i', "KXP_I", "173"}});
    const std::string written = kxtest::serializeFormatOne(entries);
    std::string damaged = written;
    const auto valueOf = [&](const std::string& key) { return written.find(key) + key.size(); };
    damaged[written.find("KXP_B") + 4] = 'C';
    for (const char* key : {"KXP_D", "KXP_F", "KXP_H"}) {
        damaged[valueOf(key)] = 'x';
    }
    const SGUserDefaultStore::Entries read = salvaged(damaged);
    EXPECT_EQ(read.count("KXP_C"), 0u);
    for (const char* key : {"KXP_A", "KXP_E", "KXP_G", "KXP_I"}) {
        ASSERT_EQ(read.count(key), 1u) << key;
        EXPECT_TRUE(kxtest::sameEntries({*read.find(key)}, {*entries.find(key)})) << key;
    }
}

// The last line found with one byte of its `end ` changed, its count and checksum as written: they
// confirm the mend of an entry whose value length's digit was changed too, so every entry reads as
// written; the file's end taken for the last line would confirm nothing and lose that entry.
TEST(SGUserDefaultFirstReading, ALastLineWhoseEndIsChangedStillConfirmsAMend) {
    const SGUserDefaultStore::Entries entries =
        entriesOf({{'i', "KXP_A", "4711"}, {'s', "KXP_B", "words"}, {'i', "KXP_C", "815"}});
    const std::string written = kxtest::serializeFormatOne(entries);
    std::string damaged = written;
    const std::size_t line = written.find("s 5 5\n");
    ASSERT_NE(line, std::string::npos);
    damaged[line + 4] = '7';
    damaged[written.rfind("end ")] = 'a';
    bool exact = false;
    const SGUserDefaultStore::Entries read = salvaged(damaged, &exact);
    EXPECT_TRUE(exact);
    EXPECT_TRUE(kxtest::sameEntries(read, entries));
}

// The last line confirms a mend only of a reading whose keys increase, as a save writes them: with
// KXP_A and KXP_B written the other way round, KXP_C's mended value length is not read (nor is KXP_C);
// in order, it is.
TEST(SGUserDefaultFirstReading, TheLastLineConfirmsOnlyAReadingWhoseKeysIncrease) {
    for (const bool inOrder : {true, false}) {
        SCOPED_TRACE(inOrder ? "in order" : "KXP_B before KXP_A");
        const std::string a = "s 5 5\nKXP_Aalpha\n";
        const std::string b = "s 5 5\nKXP_Bbravo\n";
        std::string bytes = "KXUserDefaults 1\n" + (inOrder ? a + b : b + a) + "s 5 5\nKXP_Ccharl\n";
        bytes += sg::userdefaults::trailerText(3, sg::userdefaults::checksum(bytes, bytes.size()));
        bytes[bytes.find("s 5 5\nKXP_C") + 4] = '8';
        bool exact = false;
        const SGUserDefaultStore::Entries read = salvaged(bytes, &exact);
        EXPECT_EQ(exact, inOrder);
        EXPECT_EQ(read.count("KXP_C"), inOrder ? 1u : 0u);
        EXPECT_EQ(read.size(), inOrder ? 3u : 2u);
    }
}

// A first-format entry's first line and the line end its lengths put after its key and value are laid
// out in one place for the whole read and the damaged one: readSpan gives the reason where they do not
// lie so (then the value's fault), firstEntryBounds the same bounds or a reason.
TEST(SGUserDefaultFirstReading, WholeAndDamagedReadsLayOutAnEntryAlike) {
    const struct {
        const char* bytes;
        const char* reason;  // readSpan's, null where it reads
        bool laidOut;
    } cases[] = {
        {"b 5 1\nKXP_A1\n", nullptr, true},
        {"s 5 0\nKXP_A\n", nullptr, true},
        {"b 5 1\nKXP_A2\n", "bad bool", true},
        {"i 5 2\nKXP_A-x\n", "bad integer", true},
        {"b 5 1\nKXP_A1x", "cut short", false},
        {"b 5 2\nKXP_A1\n", "cut short", false},
        {"b 5 1\nKXP_A", "cut short", false},
        {"b 05 1\nKXP_A1\n", "bad entry", false},
        {"b 5 01\nKXP_A1\n", "bad entry", false},
        {"x 5 1\nKXP_A1\n", "bad entry", false},
        {"b5 1\nKXP_A1\n", "bad entry", false},
        {"b 5 1 KXP_A1\n", "bad entry", false},
        {"b", "cut short", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string bytes = std::string("KXUserDefaults 1\n") + c.bytes;
        sg::userdefaults::Span read;
        const char* reason = sg::userdefaults::readSpan(bytes, 17, read, nullptr);
        EXPECT_EQ(std::string(reason ? reason : "reads"), std::string(c.reason ? c.reason : "reads"));
        sg::userdefaults::Span laid;
        ASSERT_EQ(sg::userdefaults::firstEntryBounds(bytes, 17, bytes.size(), laid) == nullptr, c.laidOut);
        if (c.laidOut) {
            EXPECT_EQ(laid.key, 23u);
            EXPECT_EQ(laid.keyLength, 5u);
            EXPECT_EQ(laid.end, bytes.size());
        }
        if (reason == nullptr) {
            EXPECT_EQ(read.end, laid.end);
        }
    }
}

// Rule 7's choice among readings the last line confirms (two confirmed at once is a chance match of
// the checksum): those whose keys do not increase are dropped before the fewest changed bytes are
// weighed, and a tie of the fewest left reads none.
TEST(SGUserDefaultFirstReading, RuleSevenDropsReadingsWhoseKeysDoNotIncreaseBeforeWeighingChanges) {
    using sg::userdefaults::FirstConfirmed;
    const std::size_t none = std::string::npos;
    const struct {
        const char* what;
        std::vector<FirstConfirmed> readings;
        std::size_t chosen;
    } cases[] = {
        {"one whose keys increase", {{2, true}}, 0},
        {"the fewest changes", {{3, true}, {1, true}, {2, true}}, 1},
        {"the fewest, their keys out of order, dropped first", {{1, false}, {2, true}}, 1},
        {"a tie of the fewest, one of them with keys out of order", {{1, false}, {1, true}, {2, true}}, 1},
        {"a tie of the fewest whose keys increase", {{2, true}, {4, false}, {2, true}}, none},
        {"none whose keys increase", {{1, false}, {2, false}}, none},
        {"none confirmed", {}, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sg::userdefaults::firstConfirmedChoice(c.readings), c.chosen) << c.what;
    }
}

// Rule 4's second clause: a last line whose "end " has one byte changed, to a line end too, is found
// where it starts: the line end after those four bytes is the file's last byte. A line end in its count
// ends the line before its checksum: no last line then.
TEST(SGUserDefaultFirstReading, ALastLineWhoseEndHoldsALineEndIsFound) {
    const std::string entries = "KXUserDefaults 1\ni 5 1\nKXP_A5\n";
    for (std::size_t at = 0; at < 5; ++at) {
        SCOPED_TRACE(at);
        std::string bytes = entries + "end 1 0123abcd\n";
        bytes[entries.size() + at] = '\n';
        EXPECT_EQ(sg::userdefaults::firstFormatLastLineAt(bytes), at < 4 ? entries.size() : std::string::npos);
    }
}

// Rule 4's choice of two last lines, the first with a changed byte of its "end " (a line end) and one
// byte on with that byte deleted: the one where an entry that reads whole ends wins, else the changed
// one. A string entry holding the entry ending at the first ends at the second; the inner entry reads
// whole by rule 3 only where its value suits its kind and its key holds no line end.
TEST(SGUserDefaultFirstReading, ALastLineFollowsAnEntryOnlyWhereThatEntryReadsWhole) {
    const struct {
        const char* inner;
        std::size_t after;  // the last line's place past the inner entry's end
    } cases[] = {{"b 1 1\nk1\n", 0}, {"b 1 1\nk2\n", 1}, {"i 1 1\nkx\n", 1}, {"s 2 0\n\nk\n", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        const std::string before = std::string("KXUserDefaults 1\ns 1 9\nK") + c.inner;
        EXPECT_EQ(sg::userdefaults::firstFormatLastLineAt(before + "\nnd 12 0123abcd\n"), before.size() + c.after);
    }
}

// A mend reads a stretch as one entry of a kind: where its kind byte is no kind, one changed space of
// its first line does not mend it (that would be two changes, the kind's and the space's).
TEST(SGUserDefaultFirstReading, AStretchWhoseKindByteIsNoKindHasNoMendOfOneLayoutByte) {
    for (const char kind : {'s', 'Q'}) {
        SCOPED_TRACE(std::string("kind byte ") + kind);
        std::string bytes = std::string("KXUserDefaults 1\n") + kind + "x5 5\nKXP_Ccharl\nend 1 00000000\n";
        sg::userdefaults::FirstReading reading(bytes);
        const std::size_t end = bytes.find("end ");
        const std::vector<sg::userdefaults::FirstMend> mends =
            sg::userdefaults::firstFormatMends(bytes, reading, 17, end, end);
        ASSERT_EQ(mends.size(), kind == 's' ? 1u : 0u);
        if (kind == 's') {
            EXPECT_EQ(mends[0].changeCount, 1u);
            EXPECT_EQ(mends[0].changes[0].first, 18u);
        }
    }
}

// Shapes the store checker found losing or misreading an untouched entry, each read as written now.
TEST(SGUserDefaultFirstReading, ShapesFoundByTheCheckerKeepTheirUntouchedEntries) {
    const FoundStore stores[] = {
        {"a first-line-shaped line in a value reaching over the next entry to the last line, the entry after "
         "that with a changed line end: mending that line into an entry over the next one is no better than "
         "taking the value that holds it",
         std::string("KXUserDefaults 1\ns 17 33\nKXP_Checkpoint_38Ni 0 11\n\ns 14 9s 19 17\n6\n\ns 0 30\n\nb 21 1\n"
                     "KXP_Inventory_3mtgfmr1\ni 11 6\nKXP_Lock_59256118\nend 3 0c0434c2\n"),
         std::string("KXUserDefaults 1\ns 17 33\nKXP_Checkpoint_38Ni 0 11\n\ns 14 9s 19 17\n6\n\ns 0 30\n\nb 21 1\n"
                     "KXP_Inventory_3mtgfmr1\ni 11 6\213KXP_Lock_59256118\nend 3 0c0434c2\n"),
         {"KXP_Checkpoint_38", "KXP_Inventory_3mtgfmr", "KXP_Lock_59"}},
        {"three changed bytes of the first entry's first line (its key length and line end) make it read whole "
         "over the next entry's first line, and a later value holds a whole entry's text: a key holding a whole "
         "entry's start counts as holding it, as that value does",
         std::string("KXUserDefaults 1\ns 16 0\nKXP_PPm9vctx8Xwj\nb 16 1\nKXP_Score_6958751\ns 14 31\n"
                     "KXP_gAUgRSgxIFyNri 2 0\nZ/hM1EJvO\nis 2 2\n 4 0\n\nend 3 d72e02b1\n"),
         std::string("KXUserDefaults 1\ns 23 0\nKXP_PPm9vctx8Xwjbb 16 1\nKXP_Score_6958751\ns 14 31\n"
                     "KXP_gAUgRSgxIFyNri 2 0\nZ/hM1EJvO\nis 2 2\n 4 0\n\nend 3 d72e02b1\n"),
         {"KXP_Score_695875"}},
        {"a file cut short after an entry whose key ends in \"end\": no last line, since the rest of the line "
         "reads no count and checksum",
         kxtest::serializeFormatOne(entriesOf({{'s', "KXP_Checkpoint_819819xxend", "RhP5LqPBl ,zfubRtz"},
                                               {'b', "KXP_Checkpoint_900", "0"}})),
         "KXUserDefaults 1\ns 26 18\nKXP_Checkpoint_819819xxendRhP5LqPBl ,zfubRtz\n",
         {"KXP_Checkpoint_819819xxend"}},
    };
    for (const FoundStore& store : stores) {
        SCOPED_TRACE(store.what);
        SGUserDefaultStore::Entries written;
        std::string reason;
        ASSERT_TRUE(SGUserDefaultStore::parse(store.written, written, &reason)) << reason;
        const SGUserDefaultStore::Entries read = salvaged(store.damaged);
        for (const std::string& key : store.asWritten) {
            ASSERT_EQ(read.count(key), 1u) << key;
            EXPECT_TRUE(kxtest::sameEntries({*read.find(key)}, {*written.find(key)})) << key;
        }
    }
}

// A key length made 30 (two changed bytes, its line end changed too) runs the first entry's key over
// the next entry's first line; that entry still reads whole and counts where it stands, so the copy of
// its key inside a later note's value is not read unopposed. One key between (the note's) and the
// damage before the entry do not rule out either copy within three changed bytes, so the entry is lost,
// never given the copy's value.
TEST(SGUserDefaultFirstReading, AnEntryWhoseFirstLineADamagedKeyRanOverStillOpposesACopyOfItsKey) {
    const std::string written =
        "KXUserDefaults 1\ns 23 1\nKXP_7rY8UPcNEbnzhbcitfO1\ni 20 3\nKXP_Character_276009-75\ns 15 37\n"
        "KXP_Flag_635970s 20 9\nKXP_Character_276009L8h4QH 20\n\nend 3 cffd90a6\n";
    const std::string damaged =
        "KXUserDefaults 1\ns 30 1\nKXP_7rY8UPcNEbnzhbcitfO12i 20 3\nKXP_Character_276009-75\ns 15 37\n"
        "KXP_Flag_635970s 20 9\nKXP_Character_276009L8h4QH 20\n\nend 3 cffd90a6\n";
    SGUserDefaultStore::Entries entries;
    ASSERT_TRUE(SGUserDefaultStore::parse(written, entries, nullptr));
    const SGUserDefaultStore::Entries read = salvaged(damaged);
    EXPECT_EQ(read.count("KXP_Character_276009"), 0u);
}

// Four whole entries, each a one-byte key and a value of first-line text, each starting inside the one
// before: the first and the second each begin a best reading that ends with the fourth (each holding
// the next one's start, one damaged stretch, two taken), so only the fourth is read: an entry is read
// only where every best reading takes it.
TEST(SGUserDefaultFirstReading, OfReadingsAlikeByEveryMeasureOnlyWhatAllTakeIsRead) {
    const std::string bytes = "KXUserDefaults 1\ns 1 4\ns 1 4\ns 1 4\ns 1 4\ns 2 6\nend 2 0000abcd\n";
    sg::userdefaults::FirstReading reading(bytes);
    ASSERT_EQ(reading.whole().size(), 4u);
    const std::vector<sg::userdefaults::Span> taken = reading.taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].start, reading.whole()[3].start);
}

// Two damaged entries (KXP_EC's value length 14 made x4, KXP_FGAA's key length 8 made 3) among notes
// holding text that reads as entries (K83 in KXP_E, K21 in KXP_FBG, K56 in KXP_FGH). Of the readings
// alike in what they leave unexplained and in those holding another, only those with the fewest
// damaged stretches are best: their stretches start at no more places than rule 7 tries, and the last
// line confirms the two mends, so every entry reads as written. Counting the stretches for nothing (or
// preferring more) makes more readings best, whose places are too many for rule 7: the notes are then
// lost and the never-written K21, K56 and K83 read.
TEST(SGUserDefaultFirstReading, TheFewestDamagedStretchesKeepTheMendsTheLastLineConfirmsWithinReach) {
    const SGUserDefaultStore::Entries entries = entriesOf({
        {'s', "KXP_ACFB", ""},
        {'s', "KXP_E", "xs 3 1\nK831"},
        {'s', "KXP_EC", "b0b99a:\n1:9c\nZ"},
        {'b', "KXP_FABD", "0"},
        {'i', "KXP_FBA", "28592"},
        {'s', "KXP_FBG", "b 3 1\nK211"},
        {'s', "KXP_FDB", "Za\na"},
        {'i', "KXP_FGAA", "29265"},
        {'s', "KXP_FGH", "xs 3 1\nK567"},
    });
    const std::string bytes = damaged(kxtest::serializeFormatOne(entries),
                                      {{nullptr, "s 6 14\nKXP_EC", 4, 'x'}, {nullptr, "i 8 5\nKXP_FGAA", 2, '3'}});
    bool exact = false;
    const SGUserDefaultStore::Entries read = salvaged(bytes, &exact);
    for (const char* never : {"K21", "K56", "K83"}) {
        EXPECT_EQ(read.count(never), 0u) << never;
    }
    EXPECT_TRUE(kxtest::sameEntries(read, entries)) << read.size() << " entries";
    EXPECT_TRUE(exact);
}

// A reading whose mended entries give the last line's checksum is read only where its entries number
// the last line's count too: the same damage (one entry's value length, or two entries' lengths) under
// a last line whose checksum is the written bytes' and whose count is one more or one less than the
// entries written. With the count as written the mends are read (rule 7); with another count, only
// the untouched entries.
TEST(SGUserDefaultFirstReading, AMendGivingTheChecksumButNotTheCountIsNotRead) {
    const SGUserDefaultStore::Entries entries = entriesOf({
        {'s', "KXP_A", "alpha"},
        {'s', "KXP_B", "bravo!"},
        {'i', "KXP_C", "42"},
        {'s', "KXP_D", "delta"},
        {'b', "KXP_E", "1"},
    });
    const std::string written = kxtest::serializeFormatOne(entries);
    const std::size_t last = written.rfind("end ");
    ASSERT_EQ(written.compare(last, 6, "end 5 "), 0);
    const struct {
        const char* what;
        std::vector<TextChange> changes;
        std::vector<std::string> damagedKeys;
    } cases[] = {
        {"B's value length 6 made 8", {{nullptr, "s 5 6\nKXP_B", 4, '8'}}, {"KXP_B"}},
        {"B's value length 6 made 8 and D's key length 5 made 7",
         {{nullptr, "s 5 6\nKXP_B", 4, '8'}, {nullptr, "s 5 5\nKXP_D", 2, '7'}},
         {"KXP_B", "KXP_D"}},
    };
    for (const auto& c : cases) {
        for (const char count : {'5', '4', '6'}) {
            SCOPED_TRACE(std::string(c.what) + ", count " + count);
            std::string bytes = damaged(written, c.changes);
            bytes[last + 4] = count;
            bool exact = false;
            const SGUserDefaultStore::Entries read = salvaged(bytes, &exact);
            SGUserDefaultStore::Entries expected = entries;
            if (count != '5') {
                for (const std::string& key : c.damagedKeys) {
                    expected.erase(key);
                }
            }
            EXPECT_TRUE(kxtest::sameEntries(read, expected)) << read.size() << " entries";
            EXPECT_EQ(exact, count == '5');
        }
    }
}


// The entries of OfReadingsAlikeByEveryMeasureOnlyWhatAllTakeIsRead placed among thousands of plain
// ones, at each place around where the reading's passes start a new block of places: the damaged
// stretches of the best readings are found there as anywhere, so only the fourth and the plain ones
// are read.
TEST(SGUserDefaultFirstReading, ReadingsAlikeAmongThousandsOfEntriesAreFoundAtEveryPlace) {
    const std::string plain = "s 3 1\nkeyv\n";
    for (std::size_t before = 4088; before < 4100; ++before) {
        std::string bytes = "KXUserDefaults 1\n";
        for (std::size_t n = 0; n < before; ++n) {
            bytes += plain;
        }
        const std::size_t fourth = bytes.size() + 18;
        bytes += "s 1 4\ns 1 4\ns 1 4\ns 1 4\ns 2 6\n";
        for (std::size_t n = 0; n < 50; ++n) {
            bytes += plain;
        }
        bytes += "end 2 0000abcd\n";
        sg::userdefaults::FirstReading reading(bytes);
        const std::vector<sg::userdefaults::Span> taken = reading.taken();
        ASSERT_EQ(taken.size(), before + 51) << before;
        EXPECT_EQ(taken[before].start, fourth) << before;
    }
}

// Whether a line end lies among some bytes, for every start and length around 64-byte words, one
// line end far from the next, and the file's end.
TEST(SGUserDefaultFirstReading, ALineEndIsFoundWhereverItLies) {
    std::string bytes = "KXUserDefaults 1\n" + std::string(400, 'x') + "end 0 00000000\n";
    for (const std::size_t at : {62u, 63u, 64u, 127u, 128u, 129u, 191u}) {
        bytes[at] = '\n';
    }
    sg::userdefaults::FirstReading reading(bytes);
    for (std::size_t from = 0; from <= bytes.size(); ++from) {
        for (std::size_t length = 0; from + length <= bytes.size(); ++length) {
            ASSERT_EQ(reading.holdsLineEnd(from, length), bytes.find('\n', from) < from + length) << from << " " << length;
        }
    }
}
