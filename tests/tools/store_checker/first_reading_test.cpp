// The reading of the format before by the document's rules 1 to 7, from the bytes alone: which entries it
// takes (rule 9's uncovered runs lie beside them). Each case names the rule that decides it; without that
// rule, or with its bound moved by one, the entries taken differ. The files written by hand hold lines like
// `s 1 4\n` that read as many overlapping whole entries: the smallest files on which the measures disagree.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/store_checker/StoreValues.h"
#include "tools/store_checker/lib/DocumentShapes.h"
#include "tools/store_checker/lib/FirstReading.h"

namespace {

using namespace kxcheck;
using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

// A store of the format before, its bytes and where its entries lie.
struct Written {
    std::string bytes;
    std::vector<Placed> places;
};

Written firstStore(const std::vector<std::pair<std::string, Value>>& entries) {
    StoreCase made;
    made.format = Format::First;
    made.entries = entries;
    std::size_t lastLine = 0;
    return {made.written(), made.places(lastLine)};
}

std::pair<std::size_t, std::size_t> span(const Placed& place, std::size_t shift = 0) {
    return {place.start - shift, place.end - shift};
}

Spans spans(const Written& store, std::size_t shift = 0) {
    Spans all;
    for (const Placed& place : store.places) {
        all.push_back(span(place, shift));
    }
    return all;
}

// KXP_A whose value ends with the text of a whole entry (`s 1 1\nA1` and its own last line end), then KXP_B.
// Its first line cannot be mended to end where that text starts (a 7-byte line with lengths 5 and 3).
Written holderStore() {
    return firstStore({{"KXP_A", text("xy\ns 1 1\nA1")}, {"KXP_B", integer(5)}});
}

Written threeIntegers() {
    return firstStore({{"KXP_A", integer(1)}, {"KXP_B", integer(2)}, {"KXP_C", integer(3)}});
}

// The bytes with one byte replaced (`\0`: another hex digit, for a checksum digit).
std::string replaced(std::string bytes, std::size_t at, char to) {
    to = to != '\0' ? to : bytes[at] == '0' ? '1' : '0';
    EXPECT_NE(bytes[at], to) << "at " << at;
    bytes[at] = to;
    return bytes;
}

// The last line's first checksum digit changed: no reading is confirmed by it (rules 2 and 7), and the entries
// read whole up to it are more than one byte from the last line they call for (rule 1).
std::string sumChanged(const std::string& bytes) {
    return replaced(bytes, bytes.size() - 9, '\0');
}

// A file of the format before written by hand: its entries' bytes, then a last line counting `count` entries
// whose checksum is that of every byte before it (or 00000000).
std::string handMade(const std::string& entries, std::size_t count, bool rightSum) {
    const std::string before = "KXUserDefaults 1\n" + entries;
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", rightSum ? static_cast<unsigned>(shapes::crc32(before, before.size())) : 0u);
    return before + "end " + std::to_string(count) + " " + sum + "\n";
}

// One store: KXP_A, then KXP_B holding `inside` whole entries (`i 1 1\nQ5\n`) each after `zz` and with `zz`
// after the last; KXP_B's kind made `x`. Without KXP_A, KXP_B is the only entry. KXP_B, the last entry, is
// mended by rule 7 (its stretch ends at the last line) where rule 7 is tried: its places are the start of
// each damaged stretch of the best reading (KXP_B's own and one after each inner entry) and of each entry
// that reading takes right before one (KXP_A, each inner entry), 2 × inside + 2 with KXP_A, 2 × inside + 1
// without it.
struct Inner {
    std::string bytes;
    Spans real;   // KXP_A and KXP_B
    Spans inner;  // the inner entries
};

Inner innerEntries(bool withA, std::size_t inside) {
    std::string value;
    for (std::size_t n = 0; n < inside; ++n) {
        value += "zzi 1 1\nQ5\n";
    }
    value += "zz";
    std::vector<std::pair<std::string, Value>> entries{{"KXP_B", text(value)}};
    if (withA) {
        entries.insert(entries.begin(), {"KXP_A", integer(1)});
    }
    const Written store = firstStore(entries);
    Inner made{replaced(store.bytes, store.places.back().start, 'x'), spans(store), {}};
    for (std::size_t at = store.places.back().value; (at = made.bytes.find("i 1 1\nQ5\n", at)) != std::string::npos;
         at += 9) {
        made.inner.emplace_back(at, at + 9);
    }
    EXPECT_EQ(made.inner.size(), inside);
    return made;
}

TEST(FirstReading, EntriesTakenByTheRuleThatDecides) {
    struct Case {
        const char* name;
        std::string bytes;
        Spans every;  // the entries every best reading takes
        Spans some;   // those some best reading takes (where it differs: rule 6's ties)
    };
    const Written holder = holderStore();
    const Written three = threeIntegers();
    const Spans all = spans(three);
    const std::pair<std::size_t, std::size_t> textInside{holder.places[0].value + 3, holder.places[0].end};
    const auto withoutB = [&](const Written& store, std::size_t shift = 0) {
        Spans kept = spans(store, shift);
        kept.erase(kept.begin() + 1);
        return kept;
    };
    // Stores whose bytes before the last line number 11,450 (rule 2's reach) and one more, with KXP_B's value
    // `2` made `r` (one flipped bit).
    const auto atReach = [&](std::size_t beyond) {
        Written store = firstStore({{"KXP_A", integer(1)}, {"KXP_B", integer(2)}, {"KXP_C", integer(3)},
                                    {"KXP_D", text(std::string(11378 + beyond, 'd'))}});
        EXPECT_EQ(store.places.back().end, reading::kFlipReach + beyond);
        store.bytes = replaced(store.bytes, store.places[1].value, 'r');
        return store;
    };
    const Written reach = atReach(0), pastReach = atReach(1);
    const Inner eight = innerEntries(true, 3), nine = innerEntries(false, 4);
    const Written unordered = firstStore({{"KXP_B", integer(2)}, {"KXP_A", integer(1)}, {"KXP_C", integer(3)}});
    const std::vector<Case> cases{
        // The header sentence: a first line one byte from a header is the header, the entries after it.
        {"a header letter deleted", three.bytes.substr(1), spans(three, 1), {}},
        {"the header's version digit deleted", three.bytes.substr(0, 15) + three.bytes.substr(16), spans(three, 1), {}},
        {"the header's line end deleted (the first kind in its place)", three.bytes.substr(0, 16) + three.bytes.substr(17),
         spans(three, 1), {}},
        {"the header's line end changed", replaced(three.bytes, 16, 'X'), all, {}},
        {"the header's version digit made the other format's", replaced(three.bytes, 15, '2'), all, {}},
        // Rule 1: every entry reads whole from the header, the last line one byte off: the holder is taken,
        // though rules 5 and 6 would take the text inside it.
        {"only the last line damaged (rule 1)", sumChanged(holder.bytes), spans(holder), {}},
        // Rule 2: one flipped bit (`2` made `r`) makes the checksum whole and the file read whole, within
        // 11,450 bytes before the last line; one byte further, KXP_B is a damaged stretch (rules 3 to 6).
        {"one flipped bit (rule 2)", replaced(three.bytes, three.places[1].value, 'r'), all, {}},
        {"one flipped bit at rule 2's reach", reach.bytes, spans(reach), {}},
        {"one flipped bit past rule 2's reach", pastReach.bytes, withoutB(pastReach), {}},
        // Rule 3: a bool's value is `0` or `1` (KXP_B's `1` made `2`, no mend confirmed: it is lost).
        {"a bool's value (rule 3)",
         sumChanged(replaced(firstStore({{"KXP_A", integer(1)}, {"KXP_B", boolean(true)}, {"KXP_C", integer(3)}}).bytes,
                             three.places[1].value, '2')),
         withoutB(three), {}},
        // Rule 4: the last line found with its `end ` one byte off, where the rest reads as a last line's: its
        // checksum confirms KXP_B's kind mended (rule 7).
        {"the last line's `end ` one byte off (rule 4)",
         replaced(replaced(three.bytes, three.places[1].start, 'x'), three.places.back().end, 'x'), all, {}},
        // Rule 5, in turn. Fewest unexplained: taking `s 1 1\nax\n` costs two stretches, one stretch over it
        // leaves it unexplained.
        {"the fewest unexplained (rule 5)", handMade("1s 1 1\nax\n1", 3, false), {{18, 27}}, {}},
        // Fewest holding another whole entry: KXP_B's value made no number (no flipped bit, no mend): the
        // reading that takes the holder holds another whole entry, the one taking the text inside it does not.
        {"the fewest entries holding another whole entry (rule 5)", replaced(holder.bytes, holder.places[1].value, 'x'),
         {textInside}, {}},
        // `s 1 4\ns 1 1\n1b\nb`: taking the entry at 17, which holds the start of the one at 23, takes one stretch
        // after it; taking the one at 23, a stretch on each side.
        {"the fewest holding, by hand (rule 5)", handMade("s 1 4\ns 1 1\n1b\nb", 3, false), {{23, 32}}, {}},
        // Fewest stretches: `s 1 3\nbb\n` (no entry) then lines `s 1 4\n`: one stretch and the entries at 32 and 44,
        // or the entries at 26 and 44 with a stretch before each, alike by the measures before.
        {"the fewest stretches (rule 5)", handMade("s 1 3\nbb\ns 1 4\ns 1 4\ns 1 4\ns 1 4\ns 1 8\n", 3, false),
         {{32, 44}, {44, 56}}, {}},
        // Most entries: `s 1 4\ns 1 5\nas 1 4\ns 1 8\n`: the entry at 17, a stretch `a` and the entry at 30, or
        // one stretch from 17 to 30 read as one entry mended (its value length and last line end changed) and
        // the entry at 30: alike by the other measures (each holds one whole entry, leaves the one at 23).
        {"the most entries (rule 5)", handMade("s 1 4\ns 1 5\nas 1 4\ns 1 8\n", 3, false), {{17, 29}, {30, 42}}, {}},
        // Rule 6: five lines `s 1 4\n` read as four overlapping whole entries; the best readings take the one at
        // 17 or the one at 23, and the one at 35: only that one is read.
        {"ties (rule 6)", handMade("s 1 4\ns 1 4\ns 1 4\ns 1 4\ns 1 4\n", 3, false), {{35, 47}},
         {{17, 29}, {23, 35}, {35, 47}}},
        // Rule 7: KXP_B's kind made `x` (two bits), mended by the last line's count and checksum.
        {"a kind mended (rule 7)", replaced(three.bytes, three.places[1].start, 'x'), all, {}},
        // Its keys increase, as a save writes them: in a store written out of order the mend is not confirmed.
        {"keys not increasing (rule 7)", replaced(unordered.bytes, unordered.places[1].start, 'x'),
         {span(unordered.places[0]), span(unordered.places[2])}, {}},
        // Tried where at most eight places start a stretch: eight read KXP_B mended, nine the entries inside it.
        {"eight places (rule 7)", eight.bytes, eight.real, {}},
        {"nine places (rule 7)", nine.bytes, nine.inner, {}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        const reading::Taken taken = reading::takenEntries(one.bytes);
        EXPECT_EQ(taken.every, one.every);
        EXPECT_EQ(taken.some, one.some.empty() ? one.every : one.some);
    }
}

// The header sentence on the header's own bytes: where the first entry starts after a first line one byte from
// either format's header.
TEST(FirstReading, HeaderEnd) {
    const std::string entry = "i 5 1\nKXP_A1\n";
    struct Case {
        std::string first;
        std::size_t end;
    };
    const std::vector<Case> cases{
        {"KXUserDefaults 1\n", 17}, {"KXUserDefaults 2\n", 17},  {"KXUserDefaults 7\n", 17},
        {"KXUserDefaults 1X", 17},  {"KXUserDefaults 2 ", 17},   {"XUserDefaults 1\n", 16},
        {"KXUserDefaults1\n", 16},  {"KXUserDefaults \n", 16},   {"KXUserDefaults 1", 16},
        {"KXUserDefaults 2", 16},   {"KXUserDefaultz 2\n", 17},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.first);
        EXPECT_EQ(shapes::headerEnd(one.first + entry), one.end);
    }
}

} // namespace
