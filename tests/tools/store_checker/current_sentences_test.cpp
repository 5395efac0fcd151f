// The current format's sentences of the store checker, judged on small stores built by hand: the
// player's own reading holds each sentence, and a doctored reading that breaks it is judged broken.
// The chance mends the document names are built on purpose (four bytes of a value set so that one
// changed byte makes a damaged entry's check hold) and judged excused only where the bytes show them.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/tools/store_checker/StoreValues.h"
#include "tools/store_checker/lib/CaseDrawer.h"
#include "tools/store_checker/lib/CaseJudge.h"
#include "tools/store_checker/lib/CurrentEntry.h"
#include "tools/store_checker/lib/Sentence.h"

namespace kxcheck {
namespace {

const Sentence& sentence(const std::string& name) {
    for (const Sentence& one : currentSentences()) {
        if (name == one.name) {
            return one;
        }
    }
    ADD_FAILURE() << "no sentence " << name;
    return currentSentences().front();
}

const char* verdictName(Verdict verdict) {
    static const char* names[] = {"unmet", "holds", "excused", "broken"};
    return names[static_cast<int>(verdict)];
}

// The checker's own verdict on the case, by name, and its detail where asked.
std::string verdictOf(const Sentence& one, const CaseView& view, std::string* detail = nullptr) {
    const Judgement judgement = CaseJudge::judge(one, view);
    if (detail != nullptr) {
        *detail = judgement.detail;
    }
    return verdictName(judgement.verdict);
}

// A plain store of keys like the player's; KXP_Score_5 beside KXP_Score_56, so that a key matched as a
// part of another shows.
StoreCase plainStore() {
    StoreCase store;
    store.format = Format::Current;
    store.shape = Shape::Plain;
    store.damage = Damage::Bytes;
    store.entries = {{"KXP_A", integer(7)},
                     {"KXP_Flag_1", boolean(true)},
                     {"KXP_Score_5", integer(120)},
                     {"KXP_Score_56", text("abc:def")},
                     {"KXP_World", text("World1:321.5 321.5 0")},
                     {"KXP_Z", integer(-3)}};
    return store;
}

DamageOp change(long entry, std::size_t offset, std::uint8_t mask) {
    DamageOp op;
    op.anchor = entry;
    op.offset = offset;
    op.mask = mask;
    return op;
}

DamageOp inserted(long entry, std::size_t offset, const std::string& bytes) {
    DamageOp op;
    op.type = DamageOp::Type::Insert;
    op.anchor = entry;
    op.offset = offset;
    op.bytes = bytes;
    return op;
}

// A store whose value holds another entry's text, whole and ending inside it: a copy of the given key
// with another value.
StoreCase copyStore(const std::string& copyKey) {
    StoreCase store = plainStore();
    store.shape = Shape::EntryText;
    store.holder = 3;
    store.copyKey = copyKey;
    store.copyText = "999";
    store.copyInside = true;
    store.entries[3].second.text = "ab" + entryText(Format::Current, copyKey, integer(999)) + "cd";
    return store;
}

using Doctor = std::function<void(Entries&)>;

Doctor dropped(const std::string& key) {
    return [key](Entries& read) { read.erase(key); };
}

Doctor setTo(const std::string& key, const Value& value) {
    return [key, value](Entries& read) { read[key] = value; };
}

struct Row {
    const char* sentence;
    const char* what;
    std::function<StoreCase()> store;
    Doctor doctor;
};

TEST(CurrentSentences, PlayerReadingHoldsAndDoctoredReadingIsBroken) {
    const auto withOps = [](std::vector<DamageOp> ops, StoreCase store = plainStore()) {
        return [ops, store]() mutable {
            store.ops = ops;
            return store;
        };
    };
    // One change in KXP_Flag_1's value, one in KXP_World's key, one in the last line.
    const auto spread = withOps({change(1, 15, 0x04), change(4, 20, 0x01), change(6, 3, 0x10)});
    const auto lastLine = withOps({change(6, 5, 0x02)});
    // One change in KXP_Flag_1's check, two in KXP_World's value.
    const auto oneAndTwo = withOps({change(1, 8, 0x01), change(4, 30, 0x20), change(4, 44, 0x08)});
    const auto copyOne = withOps({change(3, 40, 0x01), change(0, 2, 0x02)}, copyStore("KXP_Score_5"));
    const auto copyTwo = withOps({change(3, 2, 0x01), change(5, 20, 0x01)}, copyStore("KXP_Score_5"));
    const auto insertedBytes = withOps({inserted(2, 0, "\x01zq 9\xff"), inserted(4, 7, "xx")});
    const std::vector<Row> rows{
        {"current.one-change-each", "untouched entry dropped", spread, dropped("KXP_Score_5")},
        {"current.one-change-each", "damaged entry's value changed", spread, setTo("KXP_Flag_1", boolean(false))},
        {"current.one-change-each", "key never written added", spread, setTo("KXP_Score_", integer(1))},
        {"current.last-line-byte", "entry dropped", lastLine, dropped("KXP_Z")},
        {"current.one-change-reads", "one-change entry dropped", oneAndTwo, dropped("KXP_Flag_1")},
        {"current.one-change-reads", "one-change entry's value changed", oneAndTwo, setTo("KXP_Flag_1", boolean(false))},
        {"current.untouched-value", "untouched entry's value changed", oneAndTwo, setTo("KXP_Score_5", integer(121))},
        {"current.untouched-value", "untouched entry given its neighbour's", oneAndTwo,
         setTo("KXP_Score_56", integer(120))},
        {"current.own-keys", "key never written added", oneAndTwo, setTo("KXP_Score_57", integer(1))},
        {"current.own-keys", "part of a written key added", oneAndTwo, setTo("KXP_Score_", integer(120))},
        {"current.untouched-kept", "untouched entry dropped", oneAndTwo, dropped("KXP_Score_56")},
        {"current.two-changes", "two-change entry read as written", oneAndTwo, setTo("KXP_World", text("World1:321.5 321.5 0"))},
        {"current.two-changes", "two-change entry read as damaged", oneAndTwo, setTo("KXP_World", text("World\x11" ":321.5 321.5 8"))},
        {"current.text.one-change", "entry beside the copy dropped", withOps({change(3, 30, 0x01)}, copyStore("KXP_Score_5")),
         dropped("KXP_Score_5")},
        {"current.text.copy-mend", "holder read with another value", copyOne, setTo("KXP_Score_56", text("ab"))},
        {"current.text.copy-mend", "the other damaged entry dropped", copyOne, dropped("KXP_A")},
        {"current.text.copy-inside.value", "copy's value kept", copyOne, setTo("KXP_Score_5", integer(999))},
        {"current.text.copy-inside.one-change", "damaged entry dropped", copyTwo, dropped("KXP_Z")},
        {"current.text.copy-inside.keys", "key never written read", copyTwo, setTo("KXP_Score_57", integer(999))},
        {"current.text.inserted", "untouched entry dropped", insertedBytes, dropped("KXP_A")},
        {"current.text.inserted", "untouched entry's value changed", insertedBytes, setTo("KXP_Score_56", text("abc"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.sentence) + ": " + row.what);
        const StoreCase store = row.store();
        CaseView view = CaseJudge::view(store);
        const Sentence& judged = sentence(row.sentence);
        std::string detail;
        EXPECT_EQ(verdictOf(judged, view, &detail), std::string("holds")) << detail;
        row.doctor(view.read);
        EXPECT_EQ(verdictOf(judged, view, &detail), std::string("broken")) << detail;
    }
}

// CI's run fails where a sentence's premises were met fewer times than its minimum: each has one above
// zero, so that a premise CI never meets cannot pass unjudged.
TEST(CurrentSentences, EachHasAMinimumForCi) {
    for (const Sentence& one : currentSentences()) {
        EXPECT_GT(one.ciMinimum, 0u) << one.name;
    }
}

// --- Chance mends built on purpose ---------------------------------------------------------------

// The check left to make up once the byte at `mendAt` of the damaged bytes is changed by `mask`: the
// entry read there at `start` (0 where its check holds; all ones where it does not read as an entry).
std::uint32_t leftOver(const StoreCase& store, std::size_t start, std::size_t mendAt, std::uint8_t mask) {
    std::vector<Touch> touches;
    std::string bytes = store.damaged(touches);
    bytes[mendAt] = static_cast<char>(bytes[mendAt] ^ mask);
    std::size_t lastLine = 0;
    store.places(lastLine);
    CurrentEntry entry;
    if (!CurrentEntry::read(bytes, start, lastLine, entry)) {
        return 0xffffffffu;
    }
    return entry.sum(bytes) ^ entry.stated;
}

// Sets four bytes of the entry's string value, from `at` on, so that the damaged bytes with the byte
// at `mendAt` changed by `mask` make the entry's check hold: a chance mend, made certain. The check
// left over is linear in those bytes' bits (both the written check and the mended sum are CRCs of
// them), so 32 bits solve it. False where no solution fits bytes a plain value may hold.
bool forceChance(StoreCase& store, std::size_t entry, std::size_t at, std::size_t mendAt, std::uint8_t mask) {
    std::size_t lastLine = 0;
    const std::size_t start = store.places(lastLine)[entry].start;
    std::string& value = store.entries[entry].second.text;
    const auto setBits = [&](std::uint32_t bits) {
        for (int n = 0; n < 4; ++n) {
            value[at + static_cast<std::size_t>(n)] = static_cast<char>((bits >> (8 * n)) & 0xff);
        }
    };
    setBits(0);
    const std::uint32_t base = leftOver(store, start, mendAt, mask);
    std::array<std::uint32_t, 32> columns{};
    for (int bit = 0; bit < 32; ++bit) {
        setBits(1u << bit);
        columns[static_cast<std::size_t>(bit)] = leftOver(store, start, mendAt, mask) ^ base;
    }
    // Gauss-Jordan over GF(2): rows are the 32 bits of the check; unknowns the 32 bits set.
    std::array<std::uint64_t, 32> rows{};
    for (int row = 0; row < 32; ++row) {
        std::uint64_t line = ((base >> row) & 1u) ? (1ull << 32) : 0;
        for (int bit = 0; bit < 32; ++bit) {
            line |= static_cast<std::uint64_t>((columns[static_cast<std::size_t>(bit)] >> row) & 1u) << bit;
        }
        rows[static_cast<std::size_t>(row)] = line;
    }
    for (int bit = 0; bit < 32; ++bit) {
        int pivot = bit;
        while (pivot < 32 && !((rows[static_cast<std::size_t>(pivot)] >> bit) & 1u)) {
            ++pivot;
        }
        if (pivot == 32) {
            return false;
        }
        std::swap(rows[static_cast<std::size_t>(bit)], rows[static_cast<std::size_t>(pivot)]);
        for (int row = 0; row < 32; ++row) {
            if (row != bit && ((rows[static_cast<std::size_t>(row)] >> bit) & 1u)) {
                rows[static_cast<std::size_t>(row)] ^= rows[static_cast<std::size_t>(bit)];
            }
        }
    }
    std::uint32_t solution = 0;
    for (int bit = 0; bit < 32; ++bit) {
        solution |= static_cast<std::uint32_t>((rows[static_cast<std::size_t>(bit)] >> 32) & 1u) << bit;
    }
    setBits(solution);
    for (int n = 0; n < 4; ++n) {
        const char c = value[at + static_cast<std::size_t>(n)];
        if (c == '\n' || c == ' ') {
            return false;
        }
    }
    return leftOver(store, start, mendAt, mask) == 0;
}

// KXP_Flag_1 (entry 1, a string here) has one digit of its value length changed so that its lengths end
// where KXP_World (entry 4, padded to fit) ends, and, where the mend puts a byte back, one more byte of
// its value changed; four of its value's bytes are set so that that byte (put back, or changed where
// none was) makes its check hold. `extra` damages other entries.
struct ReachingStore {
    StoreCase store;
    std::size_t mendAt = 0;
    std::uint8_t mendMask = 0;
};

// Where the chance mend's byte lies: two bytes into KXP_Flag_1's value (entry 1), or `offset` bytes into
// the key of an entry it reaches over, KXP_Flag_1 then holding one more changed byte of its own value
// that the mend leaves as it is.
struct MendIn {
    std::size_t entry = 1;
    std::size_t offset = 0;
};

bool buildReaching(ReachingStore& built, std::vector<DamageOp> extra, std::size_t freeAt, std::uint8_t mask,
                   bool mendPutsBack, MendIn mendIn) {
    StoreCase& store = built.store;
    for (std::size_t padding = 1; padding < 300; ++padding) {
        store = plainStore();
        store.entries[1].second = text(std::string(120, 'f'));
        store.entries[4].second = text(std::string(padding, 'w'));
        std::size_t lastLine = 0;
        const std::vector<Placed> places = store.places(lastLine);
        const std::string written = std::to_string(store.entries[1].second.text.size());
        const std::string reaching = std::to_string(places[4].end - places[1].value - 1);
        std::size_t differ = 0, at = 0;
        for (std::size_t n = 0; n < written.size() && written.size() == reaching.size(); ++n) {
            if (written[n] != reaching[n]) {
                ++differ;
                at = n;
            }
        }
        if (written.size() != reaching.size() || differ != 1) {
            continue;
        }
        const std::size_t digit = places[1].lengthsEnd - written.size() + at - places[1].start;
        const std::size_t valueAt = places[1].value - places[1].start;
        store.ops = {change(1, digit, static_cast<std::uint8_t>(written[at] ^ reaching[at]))};
        if (mendIn.entry != 1) {
            store.ops.push_back(change(1, valueAt + 110, 0x01));
            built.mendAt = places[mendIn.entry].key + mendIn.offset;
        } else {
            if (mendPutsBack) {
                store.ops.push_back(change(1, valueAt + 2, mask));
            }
            built.mendAt = places[1].value + 2;
        }
        store.ops.insert(store.ops.end(), extra.begin(), extra.end());
        built.mendMask = mask;
        return forceChance(store, 1, freeAt, built.mendAt, mask);
    }
    return false;
}

// Moves the four set bytes along the value until they fit a plain value.
ReachingStore reaching(std::vector<DamageOp> extra, bool mendPutsBack = true, MendIn mendIn = {}) {
    ReachingStore built;
    for (std::size_t freeAt = 10; freeAt < 100; ++freeAt) {
        if (buildReaching(built, extra, freeAt, 0x21, mendPutsBack, mendIn)) {
            return built;
        }
    }
    ADD_FAILURE() << "no chance mend could be built";
    return built;
}

// What a chance mend of KXP_Flag_1 reads: the damaged bytes with the mend's byte put back.
Entries mendedReading(const ReachingStore& built, const CaseView& view, bool keepReachedOver) {
    Entries read;
    for (const auto& [key, value] : view.store->entries) {
        read[key] = value;
    }
    std::string bytes = view.damaged;
    bytes[built.mendAt] = static_cast<char>(bytes[built.mendAt] ^ built.mendMask);
    CurrentEntry entry;
    EXPECT_TRUE(CurrentEntry::read(bytes, view.places[1].start, view.lastLine, entry));
    EXPECT_TRUE(entry.holds(bytes));
    read["KXP_Flag_1"] = text(bytes.substr(entry.value, entry.valueLength));
    if (!keepReachedOver) {
        read.erase("KXP_Score_5");
        read.erase("KXP_Score_56");
        read.erase("KXP_World");
    }
    return read;
}

TEST(CurrentSentences, MendFinderFindsThePutBackAndTheChance) {
    ReachingStore built = reaching({});
    CaseView view = CaseJudge::view(built.store);
    const std::vector<CurrentEntry> mends = CurrentEntry::mends(view.damaged, view.places[1].start, view.lastLine);
    ASSERT_EQ(mends.size(), 1u);
    EXPECT_EQ(mends[0].changeAt, built.mendAt);
    EXPECT_EQ(mends[0].end, view.places[4].end);
    // One changed byte anywhere in an entry: its put back is the one mend found.
    StoreCase store = plainStore();
    for (std::size_t offset = 0; offset < 40; ++offset) {
        store.ops = {change(4, offset, 0x41)};
        const CaseView one = CaseJudge::view(store);
        const std::vector<CurrentEntry> found = CurrentEntry::mends(one.damaged, one.places[4].start, one.lastLine);
        ASSERT_EQ(found.size(), 1u) << "offset " << offset;
        EXPECT_EQ(found[0].changeAt, one.places[4].start + offset);
        EXPECT_EQ(found[0].changeTo, one.written[one.places[4].start + offset]);
    }
}

TEST(CurrentSentences, ChanceMendExcusesOnlyWhatTheBytesShow) {
    struct Case {
        const char* sentence;
        const char* what;
        std::vector<DamageOp> extra;
        std::function<void(Entries&)> doctor;  // after the chance mend's own reading
        const char* verdict;
    };
    const std::vector<Case> cases{
        {"current.untouched-kept", "entries reached over lost", {}, nullptr, "excused"},
        {"current.two-changes", "read as mended", {}, nullptr, "excused"},
        {"current.own-keys", "no key but the store's", {}, nullptr, "holds"},
        {"current.untouched-kept", "the mend read with another byte wrong",
         {},
         [](Entries& read) { read["KXP_Flag_1"].text[0] ^= 1; },
         "broken"},
        {"current.untouched-kept", "an entry past the mend's end lost", {}, dropped("KXP_Z"), "broken"},
        {"current.two-changes", "read with the mend's byte wrong too",
         {},
         [](Entries& read) { read["KXP_Flag_1"].text[2] ^= 1; },
         "broken"},
        {"current.one-change-reads", "the one-change neighbour reached over lost", {change(3, 30, 0x01)}, nullptr,
         "excused"},
        {"current.one-change-reads", "the one-change neighbour past the reach lost",
         {change(5, 20, 0x01)},
         dropped("KXP_Z"),
         "broken"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(std::string(one.sentence) + ": " + one.what);
        const ReachingStore built = reaching(one.extra);
        CaseView view = CaseJudge::view(built.store);
        const Sentence& judged = sentence(one.sentence);
        std::string detail;
        // The player's own reading, whether it takes the chance or not, breaks nothing.
        EXPECT_NE(verdictOf(judged, view, &detail), std::string("broken")) << detail;
        view.read = mendedReading(built, view, false);
        if (one.doctor) {
            one.doctor(view.read);
        }
        EXPECT_EQ(verdictOf(judged, view, &detail), std::string(one.verdict)) << detail;
    }
    // No chance behind it: the same loss unexcused.
    StoreCase store = plainStore();
    store.ops = {change(1, 4, 0x01), change(1, 20, 0x02)};
    CaseView view = CaseJudge::view(store);
    view.read.erase("KXP_Score_5");
    EXPECT_EQ(verdictOf(sentence("current.untouched-kept"), view), std::string("broken"));
}

// The third bullet's chance counts only where its change lies: in the reaching entry's own bytes, in an
// entry reached over that another change damaged, or in the last one reached over where no untouched
// entry reached over comes right before it. KXP_Flag_1 holds two changed bytes (a length digit reaching
// to KXP_World's end, and a byte of its value) and the chance mend's byte lies in a key it reaches over;
// the mend's reading loses KXP_Score_5, KXP_Score_56 and KXP_World.
TEST(CurrentSentences, ReachedOverChanceOnlyWhereItsChangeMayLie) {
    struct Case {
        const char* what;
        MendIn mendIn;
        std::vector<DamageOp> extra;
        const char* verdict;
    };
    const std::vector<Case> cases{
        {"in KXP_Score_5, untouched", {2, 1}, {}, "broken"},
        {"in KXP_Score_5, damaged by another change", {2, 1}, {change(2, 26, 0x01)}, "excused"},
        {"in KXP_Score_56, untouched, beside a damaged KXP_Score_5", {3, 1}, {change(2, 26, 0x01)}, "broken"},
        {"in KXP_World, the last, after an untouched KXP_Score_56", {4, 1}, {}, "broken"},
        {"in KXP_World, the last, after a damaged KXP_Score_56", {4, 1}, {change(3, 30, 0x01)}, "excused"},
    };
    const Sentence& untouchedKept = sentence("current.untouched-kept");
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        const ReachingStore built = reaching(one.extra, false, one.mendIn);
        CaseView view = CaseJudge::view(built.store);
        ASSERT_EQ(view.touches[1].changes, 2u);
        ASSERT_EQ(CurrentEntry::mends(view.damaged, view.places[1].start, view.lastLine).size(), 1u);
        std::string detail;
        EXPECT_NE(verdictOf(untouchedKept, view, &detail), std::string("broken")) << detail;
        view.read = mendedReading(built, view, false);
        EXPECT_EQ(verdictOf(untouchedKept, view, &detail), std::string(one.verdict)) << detail;
    }
}

// The second end excuses a lost entry only past an entry holding the two other changed bytes: KXP_Flag_1,
// one length digit changed, ends at two places over KXP_Score_5 and KXP_Score_56 holding fewer.
TEST(CurrentSentences, SecondEndOnlyOverTwoChangedBytes) {
    struct Case {
        const char* what;
        std::vector<DamageOp> extra;
    };
    const std::vector<Case> cases{
        {"nothing else changed", {}},
        {"one changed byte in KXP_Score_56", {change(3, 30, 0x01)}},
        {"one changed byte in each of KXP_Score_5 and KXP_Score_56", {change(2, 26, 0x01), change(3, 30, 0x01)}},
    };
    const Sentence& oneChange = sentence("current.one-change-reads");
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        const ReachingStore built = reaching(one.extra, false);
        CaseView view = CaseJudge::view(built.store);
        ASSERT_EQ(CurrentEntry::mends(view.damaged, view.places[1].start, view.lastLine).size(), 2u);
        std::string detail;
        EXPECT_EQ(verdictOf(oneChange, view, &detail), std::string("holds")) << detail;
        view.read.erase("KXP_Flag_1");
        EXPECT_EQ(verdictOf(oneChange, view, &detail), std::string("broken")) << detail;
    }
}

std::string escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\n') {
            out += "\\n\n";
        } else if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        }
    }
    return out;
}

// One changed length digit makes KXP_Flag_1 end at two places: put back, and by a chance change of
// its value with the length left as damaged, past KXP_Score_56 with two changed bytes. The walk from
// the near end stops at KXP_Score_56, so neither is its mend: KXP_Flag_1 is lost by that chance.
TEST(CurrentSentences, SecondEndOverATwiceDamagedNeighbour) {
    const ReachingStore built = reaching({change(3, 30, 0x01), change(3, 31, 0x01)}, false);
    CaseView view = CaseJudge::view(built.store);
    const std::vector<CurrentEntry> mends = CurrentEntry::mends(view.damaged, view.places[1].start, view.lastLine);
    ASSERT_EQ(mends.size(), 2u);
    std::string detail;
    const Sentence& oneChange = sentence("current.one-change-reads");
    // The player loses KXP_Flag_1 and KXP_Score_56 only.
    EXPECT_EQ(verdictOf(oneChange, view, &detail), std::string("excused")) << detail;
    EXPECT_EQ(verdictOf(sentence("current.untouched-kept"), view, &detail), std::string("holds")) << detail;
    view.read.erase("KXP_Flag_1");
    EXPECT_EQ(verdictOf(oneChange, view, &detail), std::string("excused")) << detail;
    view.read["KXP_Flag_1"] = text("flag");
    EXPECT_EQ(verdictOf(oneChange, view, &detail), std::string("broken")) << detail;
}

// KXP_Score_5 (entry 2) has one changed byte of its check; KXP_Score_56 (entry 3, a string of 40
// bytes here) has two: its key length from 12 to 11, so that its key reads KXP_Score_5, and its value
// length from 40 to 90, so that its lengths end where KXP_World (entry 4, 49 bytes) ends. Four of its
// value's bytes are set so that one more changed byte (`mendAt`, by `mendMask`) makes its check hold:
// the chance mend reads KXP_Score_5 again right after it, and KXP_Z after that. `mendsKey`: the mend's
// own byte is the key length's digit instead, the other changed byte lying in the value.
struct NextKeyStore {
    StoreCase store;
    std::size_t mendAt = 0;
    std::uint8_t mendMask = 0;
};

NextKeyStore nextKey(bool mendsKey = false) {
    NextKeyStore built;
    for (std::size_t freeAt = 10; freeAt < 36; ++freeAt) {
        StoreCase& store = built.store;
        store = plainStore();
        store.entries[3].second = text(std::string(40, 'g'));
        store.entries[4].second = text(std::string(23, 'w'));
        const DamageOp keyDigit = change(3, 3, '2' ^ '1');
        const DamageOp valueDigit = change(3, 5, '4' ^ '9');
        std::size_t lastLine = 0;
        const Placed next = store.places(lastLine)[3];
        if (mendsKey) {
            store.ops = {change(2, 8, 0x01), valueDigit, change(3, next.value - next.start + 2, 0x21)};
            built.mendAt = next.start + keyDigit.offset;
            built.mendMask = keyDigit.mask;
        } else {
            store.ops = {change(2, 8, 0x01), keyDigit, valueDigit};
            built.mendAt = next.value + 2;
            built.mendMask = 0x21;
        }
        if (store.places(lastLine)[4].end - store.places(lastLine)[4].start != 49) {
            ADD_FAILURE() << "KXP_World is not 49 bytes";
        }
        if (forceChance(store, 3, freeAt, built.mendAt, built.mendMask)) {
            return built;
        }
    }
    ADD_FAILURE() << "no chance mend could be built";
    return built;
}

// What the chance mend of KXP_Score_56 reads: the damaged bytes with its byte changed; `mended` false
// leaves that byte as damaged.
Value nextKeyValue(const NextKeyStore& built, const CaseView& view, bool mended) {
    std::string bytes = view.damaged;
    bytes[built.mendAt] = static_cast<char>(bytes[built.mendAt] ^ built.mendMask);
    CurrentEntry entry;
    EXPECT_TRUE(CurrentEntry::read(bytes, view.places[3].start, view.lastLine, entry));
    EXPECT_TRUE(entry.holds(bytes));
    EXPECT_EQ(bytes.substr(entry.key, entry.keyLength), "KXP_Score_5");
    return text((mended ? bytes : view.damaged).substr(entry.value, entry.valueLength));
}

TEST(CurrentSentences, NextEntryChanceMendToThisKey) {
    const NextKeyStore built = nextKey();
    const CaseView player = CaseJudge::view(built.store);
    const Value chance = nextKeyValue(built, player, true);
    struct Case {
        const char* what;
        Doctor doctor;
        const char* verdict;
    };
    const std::vector<Case> cases{
        {"read with the chance mend's value", setTo("KXP_Score_5", chance), "excused"},
        {"read as written", setTo("KXP_Score_5", integer(120)), "holds"},
        {"read with the next entry's value unmended", setTo("KXP_Score_5", nextKeyValue(built, player, false)),
         "broken"},
        {"read with another value", setTo("KXP_Score_5", integer(121)), "broken"},
        {"lost", dropped("KXP_Score_5"), "broken"},
    };
    const Sentence& oneChange = sentence("current.one-change-reads");
    std::string detail;
    // The player takes the chance: the later copy, the mend's.
    ASSERT_EQ(player.read.count("KXP_Score_5"), 1u);
    EXPECT_TRUE(sameValue(player.read.at("KXP_Score_5"), chance)) << valueText(player.read.at("KXP_Score_5"));
    EXPECT_EQ(verdictOf(oneChange, player, &detail), std::string("excused")) << detail;
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        CaseView view = player;
        one.doctor(view.read);
        EXPECT_EQ(verdictOf(oneChange, view, &detail), std::string(one.verdict)) << detail;
    }
    // KXP_World, reached over, is lost by the third bullet's chance.
    EXPECT_EQ(verdictOf(sentence("current.untouched-kept"), player, &detail), std::string("excused")) << detail;
    // The mend's own byte making the key, the two changed bytes in the value length and the value: the
    // player reads KXP_Score_5 with the mend's value here too, the chance the document names.
    const NextKeyStore ownKey = nextKey(true);
    const CaseView view = CaseJudge::view(ownKey.store);
    ASSERT_EQ(view.read.count("KXP_Score_5"), 1u);
    EXPECT_TRUE(sameValue(view.read.at("KXP_Score_5"), nextKeyValue(ownKey, view, true)));
    EXPECT_EQ(verdictOf(oneChange, view, &detail), std::string("excused")) << detail;
}

// Not a test of its own: one random store shown whole (KX_CURRENT_SHOW, its seed): the bytes as written
// and as damaged, how damage touched each entry, and what was read.
TEST(CurrentSentences, DISABLED_ShowStore) {
    const char* seed = std::getenv("KX_CURRENT_SHOW");
    DrawOptions options;
    options.formats = {Format::Current};
    const StoreCase store = CaseDrawer(options).draw(seed != nullptr ? std::strtoull(seed, nullptr, 10) : 0);
    const CaseView view = CaseJudge::view(store);
    std::printf("written:\n%s\ndamaged:\n%s\n", escaped(view.written).c_str(), escaped(view.damaged).c_str());
    for (std::size_t n = 0; n < view.places.size(); ++n) {
        const auto found = view.read.find(store.entries[n].first);
        std::printf("entry %zu at %zu %s: changes %zu (lengths %zu)%s, read %s\n", n, view.places[n].start,
                    store.entries[n].first.c_str(), view.touches[n].changes, view.touches[n].lengthChanges,
                    view.touches[n].other ? " other" : "",
                    found == view.read.end() ? "LOST"
                    : sameValue(found->second, store.entries[n].second) ? "as written"
                                                                        : ("OTHER " + valueText(found->second)).c_str());
    }
    for (const auto& [key, value] : view.read) {
        std::printf("read %s = %s\n", key.c_str(), escaped(valueText(value)).c_str());
    }
    for (const Sentence& one : currentSentences()) {
        std::string detail;
        std::printf("%s: %s %s\n", one.name, verdictOf(one, view, &detail).c_str(), detail.c_str());
    }
}

// Not a test of its own: the sentences over random current-format stores against the player's reading
// (KX_CURRENT_CASES stores from KX_CURRENT_FROM, on three threads; KX_CURRENT_PROMISE: only plain values
// and changed bytes), every broken one printed.
TEST(CurrentSentences, DISABLED_RandomStores) {
    const char* cases = std::getenv("KX_CURRENT_CASES");
    const char* from = std::getenv("KX_CURRENT_FROM");
    const std::uint64_t total = cases != nullptr ? std::strtoull(cases, nullptr, 10) : 10000;
    const std::uint64_t first = from != nullptr ? std::strtoull(from, nullptr, 10) : 0;
    DrawOptions options;
    options.formats = {Format::Current};
    if (std::getenv("KX_CURRENT_PROMISE") != nullptr) {
        // Only the promise's stores: plain values, changed bytes.
        options.shapes = {Shape::Plain, Shape::Notes};
        options.damages = {Damage::Bytes, Damage::PerEntry, Damage::Flip, Damage::LastLine};
    }
    const CaseDrawer drawer(options);
    const std::vector<Sentence>& sentences = currentSentences();
    std::vector<std::array<std::uint64_t, 4>> tally(sentences.size());
    std::mutex lock;
    std::atomic<std::uint64_t> next{0};
    const auto work = [&]() {
        for (std::uint64_t done; (done = next.fetch_add(1)) < total;) {
            const std::uint64_t seed = first + done;
            const StoreCase store = drawer.draw(seed);
            const CaseView view = CaseJudge::view(store);
            for (std::size_t n = 0; n < sentences.size(); ++n) {
                const Judgement judgement = CaseJudge::judge(sentences[n], view);
                const Verdict verdict = judgement.verdict;
                const std::string& detail = judgement.detail;
                std::lock_guard<std::mutex> guard(lock);
                ++tally[n][static_cast<std::size_t>(verdict)];
                if (verdict == Verdict::Broken) {
                    std::printf("BROKEN %s seed %llu (%s values, %s damage, %zu entries): %s\n", sentences[n].name,
                                static_cast<unsigned long long>(seed), shapeName(store.shape), damageName(store.damage),
                                store.entries.size(), detail.c_str());
                } else if (verdict == Verdict::Excused) {
                    std::printf("EXCUSED %s seed %llu: %s\n", sentences[n].name, static_cast<unsigned long long>(seed),
                                detail.c_str());
                }
            }
        }
    };
    std::vector<std::thread> threads;
    for (int n = 0; n < 3; ++n) {
        threads.emplace_back(work);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t n = 0; n < sentences.size(); ++n) {
        std::printf("%-40s unmet %9llu holds %9llu excused %5llu broken %5llu\n", sentences[n].name,
                    static_cast<unsigned long long>(tally[n][0]), static_cast<unsigned long long>(tally[n][1]),
                    static_cast<unsigned long long>(tally[n][2]), static_cast<unsigned long long>(tally[n][3]));
    }
}

// KXP_Flag_1 (a string of 120 bytes here) has one changed byte, its value length 120 read as 100; four of
// its value's bytes are set so that a line end at the changed length's end makes its check hold too. It
// ends at two places, its own put back and the chance one short of it, where nothing reads: it is lost,
// by its own chance the promise's first bullet names.
TEST(CurrentSentences, OwnChanceEndShortOfItsEnd) {
    StoreCase store = plainStore();
    store.entries[1].second = text(std::string(120, 'f'));
    store.ops = {change(1, 6, '2' ^ '0')};
    std::size_t lastLine = 0;
    const Placed place = store.places(lastLine)[1];
    ASSERT_EQ(store.written().substr(place.start, 9), "s 10 120 ");
    ASSERT_TRUE(forceChance(store, 1, 10, place.value + 100, 'f' ^ '\n'));
    const CaseView player = CaseJudge::view(store);
    ASSERT_EQ(player.read.count("KXP_Flag_1"), 0u) << "the chance end was not built";
    std::string detail;
    for (const char* name : {"current.one-change-each", "current.one-change-reads", "current.text.one-change"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(verdictOf(sentence(name), player, &detail), std::string("excused")) << detail;
        CaseView other = player;
        other.read["KXP_Flag_1"] = text(std::string(100, 'f'));
        EXPECT_EQ(verdictOf(sentence(name), other, &detail), std::string("broken")) << detail;
        CaseView written = player;
        written.read["KXP_Flag_1"] = store.entries[1].second;
        EXPECT_EQ(verdictOf(sentence(name), written, &detail), std::string("holds")) << detail;
    }
}

} // namespace
} // namespace kxcheck
