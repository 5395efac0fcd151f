// The reading of the format before by the document's rules 1 to 7, from the bytes alone: which entries it
// takes (rule 9's uncovered runs lie beside them). Each case names the rule that decides it; without that
// rule the entries taken differ.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tools/store_checker/StoreValues.h"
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

std::pair<std::size_t, std::size_t> span(const Placed& place) {
    return {place.start, place.end};
}

// KXP_A whose value ends with the text of a whole entry (`s 1 1\nA1` and its own last line end), then KXP_B.
// Its first line cannot be mended to end where that text starts (a 7-byte line with lengths 5 and 3).
Written holderStore() {
    return firstStore({{"KXP_A", text("xy\ns 1 1\nA1")}, {"KXP_B", integer(5)}});
}

Written threeIntegers() {
    return firstStore({{"KXP_A", integer(1)}, {"KXP_B", integer(2)}, {"KXP_C", integer(3)}});
}

TEST(FirstReading, EntriesTakenByTheRuleThatDecides) {
    struct Case {
        const char* name;
        Written store;
        std::vector<std::pair<std::size_t, char>> changes;  // (entry, offset in it; the entry count: the last line)
        std::vector<char> to;  // the bytes put there (`\0`: another hex digit)
        Spans taken;  // as places of the written entries, or the text inside KXP_A's value
    };
    const Written holder = holderStore();
    const Written three = threeIntegers();
    const std::pair<std::size_t, std::size_t> text{holder.places[0].value + 3, holder.places[0].end};
    const std::vector<Case> cases{
        // Rule 1: every entry reads whole from the header, the last line one byte off: the holder is taken,
        // though rules 5 and 6 would take the text inside it.
        {"only the last line damaged (rule 1)", holder, {{2, 6}}, {'\0'},
         {span(holder.places[0]), span(holder.places[1])}},
        // Rule 2: one flipped bit (`2` made `r`) makes the checksum whole and the file read whole.
        {"one flipped bit (rule 2)", three, {{1, 11}}, {'r'},
         {span(three.places[0]), span(three.places[1]), span(three.places[2])}},
        // Rule 7: KXP_B's kind made `x` (two bits), mended by the last line's count and checksum.
        {"a kind mended (rule 7)", three, {{1, 0}}, {'x'},
         {span(three.places[0]), span(three.places[1]), span(three.places[2])}},
        // Rules 5 and 6: KXP_B's value made no number (no flipped bit, no mend): the reading that takes the
        // holder holds another whole entry, the one taking the text inside it does not.
        {"the fewest entries holding another whole entry (rule 5)", holder, {{1, 11}}, {'x'}, {text}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        std::string bytes = one.store.bytes;
        for (std::size_t n = 0; n < one.changes.size(); ++n) {
            const auto [entry, offset] = one.changes[n];
            const std::size_t base = entry < one.store.places.size() ? one.store.places[entry].start
                                                                     : one.store.places.back().end;
            const char to = one.to[n] != '\0' ? one.to[n] : bytes[base + offset] == '0' ? '1' : '0';
            ASSERT_NE(bytes[base + offset], to);
            bytes[base + offset] = to;
        }
        const reading::Taken taken = reading::takenEntries(bytes);
        EXPECT_EQ(taken.every, one.taken);
        EXPECT_EQ(taken.some, one.taken);
    }
}

} // namespace
