// The drawn damages made to test one sentence each. Rule 9 of the format before: a key changed into another
// key of the store, and one or two keys between the copies moved by one changed byte each to the made copy's
// side, in order between the pair's neighbours or not, up to three changed bytes in all. The header sentence:
// one byte of the header deleted or changed, every byte after it as written.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/store_checker/lib/CaseDrawer.h"
#include "tools/store_checker/lib/CaseJudge.h"

namespace {

using namespace kxcheck;

TEST(CaseDrawer, CopyVotersMakeACopyAndMoveKeysBetweenToItsSide) {
    DrawOptions options;
    options.damages = {Damage::CopyVoters};
    options.shapes = {Shape::Plain};
    options.maxEntries = 40;
    const CaseDrawer drawer(options);
    std::size_t drawn = 0, inOrder = 0, outOfOrder = 0, atStart = 0, twoMoved = 0;
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(seed);
        const StoreCase store = drawer.draw(seed);
        const CaseView view = CaseJudge::view(store);
        ASSERT_EQ(view.damaged.size(), view.written.size());
        std::size_t changed = 0;
        for (std::size_t at = 0; at < view.written.size(); ++at) {
            changed += view.written[at] != view.damaged[at] ? 1 : 0;
        }
        ASSERT_GE(changed, 1u);
        ASSERT_LE(changed, 3u);
        const std::size_t n = view.places.size();
        std::vector<std::string> keys;
        for (const Placed& place : view.places) {
            keys.push_back(view.damaged.substr(place.key, place.value - place.key));
        }
        // The made copy: a damaged key equal to another entry's untouched key.
        std::size_t made = n, real = n;
        for (std::size_t index = 0; index < n && made == n; ++index) {
            for (std::size_t other = 0; other < n; ++other) {
                if (other != index && keys[index] == keys[other] && keys[other] == store.entries[other].first) {
                    made = index;
                    real = other;
                }
            }
        }
        if (made == n) {
            EXPECT_EQ(changed, 1u) << "no copy made, and more than the one changed byte of the fallback";
            continue;
        }
        ++drawn;
        const std::size_t low = std::min(made, real), high = std::max(made, real);
        const std::string& key = keys[real];
        std::size_t moved = 0;
        for (std::size_t index = low + 1; index < high; ++index) {
            if (keys[index] == store.entries[index].first) {
                continue;
            }
            ++moved;
            EXPECT_TRUE(made > real ? keys[index] < key : keys[index] > key) << keys[index] << " on the real side";
            const bool ordered = (low == 0 || keys[index] > keys[low - 1]) && (high + 1 == n || keys[index] < keys[high + 1]);
            (ordered ? inOrder : outOfOrder) += 1;
        }
        EXPECT_GE(moved, 1u);
        twoMoved += moved == 2 ? 1 : 0;
        atStart += low == 0 && made == high ? 1 : 0;
    }
    EXPECT_GT(drawn, 250u);
    EXPECT_GT(inOrder, 100u);
    EXPECT_GT(outOfOrder, 5u);
    EXPECT_GT(atStart, 50u);
    EXPECT_GT(twoMoved, 20u);
}

TEST(CaseDrawer, HeaderDamageDeletesOrChangesOneHeaderByteAlone) {
    DrawOptions options;
    options.damages = {Damage::Header};
    options.maxEntries = 40;
    const CaseDrawer drawer(options);
    std::size_t deleted = 0, changed = 0, otherFormat = 0, lineEnd = 0;
    std::vector<bool> places(17, false);
    for (std::uint64_t seed = 0; seed < 600; ++seed) {
        SCOPED_TRACE(seed);
        const StoreCase store = drawer.draw(seed);
        const CaseView view = CaseJudge::view(store);
        ASSERT_EQ(store.ops.size(), 1u);
        const std::size_t at = store.ops[0].offset;
        ASSERT_LT(at, 17u);
        places[at] = true;
        lineEnd += at == 16 ? 1 : 0;
        const std::string& written = view.written;
        if (view.damaged.size() + 1 == written.size()) {
            ++deleted;
            EXPECT_EQ(view.damaged, written.substr(0, at) + written.substr(at + 1));
        } else {
            ASSERT_EQ(view.damaged.size(), written.size());
            ++changed;
            EXPECT_NE(view.damaged[at], written[at]);
            EXPECT_EQ(view.damaged.substr(0, at) + view.damaged.substr(at + 1), written.substr(0, at) + written.substr(at + 1));
            otherFormat += at == 15 && view.damaged[at] == (written[at] == '1' ? '2' : '1') ? 1 : 0;
        }
        for (std::size_t index = 0; index < view.places.size(); ++index) {
            EXPECT_TRUE(view.touches[index].untouched());
        }
        EXPECT_FALSE(view.touches[view.places.size()].untouched());
    }
    EXPECT_GT(deleted, 300u);
    EXPECT_GT(changed, 150u);
    EXPECT_GT(otherFormat, 2u);
    EXPECT_GT(lineEnd, 15u);
    EXPECT_EQ(std::count(places.begin(), places.end(), true), 17);
}

// last-line-edit damages the format before only: asked for alone, with both formats, every case is the one
// `--format first` draws from its seed; beside another damage, current-format stores are drawn as before, never
// with it.
TEST(CaseDrawer, LastLineEditAloneDrawsOnlyTheFormatBefore) {
    DrawOptions both;
    both.damages = {Damage::LastLineEdit};
    both.maxEntries = 40;
    DrawOptions first = both;
    first.formats = {Format::First};
    DrawOptions mixed = both;
    mixed.damages = {Damage::Bytes, Damage::LastLineEdit};
    const CaseDrawer fromBoth(both), fromFirst(first), fromMixed(mixed);
    std::size_t current = 0;
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(seed);
        const StoreCase store = fromBoth.draw(seed);
        EXPECT_EQ(store.format, Format::First);
        EXPECT_EQ(store.damage, Damage::LastLineEdit);
        const CaseView view = CaseJudge::view(store), alone = CaseJudge::view(fromFirst.draw(seed));
        EXPECT_EQ(view.written, alone.written);
        EXPECT_EQ(view.damaged, alone.damaged);
        const StoreCase other = fromMixed.draw(seed);
        current += other.format == Format::Current ? 1 : 0;
        EXPECT_FALSE(other.format == Format::Current && other.damage == Damage::LastLineEdit);
    }
    EXPECT_GT(current, 100u);
}

} // namespace
