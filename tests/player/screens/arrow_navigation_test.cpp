#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/SGPoint.h"
#include "player/screens/KXPArrowNavigation.h"
#include "tests/player/screens/ArrowReach.h"

namespace {

constexpr int kUp = 12;
constexpr int kDown = 13;
constexpr int kLeft = 14;
constexpr int kRight = 15;

// A menu of 12 buttons in screen order whose nearest-ahead moves leave three single buttons apart:
// (200, 560), (410, 360) and (900, 0).
const std::vector<sg::SGPoint> kTwelve = {{760, 0},   {380, 490}, {470, 520}, {200, 560}, {180, 350}, {410, 360},
                                          {550, 420}, {280, 430}, {900, 100}, {830, 60},  {400, 570}, {900, 0}};

// Where each arrow leads from each button (-1: the highlight stays).
std::vector<std::array<int, 4>> targetsOf(KXPArrowNavigation& map)
{
    std::vector<std::array<int, 4>> targets(map.places().size());
    for (std::size_t from = 0; from < targets.size(); ++from) {
        for (int direction = kUp; direction <= kRight; ++direction) {
            const std::size_t to = map.target(from, direction);
            targets[from][static_cast<std::size_t>(direction - kUp)] =
                to == KXPArrowNavigation::kStays ? -1 : static_cast<int>(to);
        }
    }
    return targets;
}

TEST(ArrowNavigation, LayoutsLeavingUpToFourGroupsApartAreWholeByArrows)
{
    std::vector<sg::SGPoint> two = kTwelve;
    two.pop_back();
    struct Layout {
        const char* name;
        std::vector<sg::SGPoint> places;
    };
    const Layout layouts[] = {
        // The 12-button menu without (900, 0): (200, 560) and (410, 360) apart.
        {"two apart", two},
        {"three apart", kTwelve},
        // (310, 590), (400, 290), (410, 570) and (900, 0) apart; the lowest and the highest of them are
        // also the rightmost and the leftmost.
        {"four apart",
         {{750, 0},   {350, 480}, {520, 640}, {310, 590}, {400, 290}, {690, 480}, {940, 640}, {250, 450},
          {980, 190}, {810, 100}, {470, 570}, {900, 0},   {170, 100}, {450, 500}, {900, 140}}},
    };
    for (const Layout& layout : layouts) {
        KXPArrowNavigation map(layout.places);
        EXPECT_EQ(kxtest::firstOutOfReach(targetsOf(map)), "") << layout.name;
    }
}

TEST(ArrowNavigation, EachEdgeOfTheTwelveButtonMenuWrapsToAnotherButtonApart)
{
    KXPArrowNavigation map(kTwelve);
    struct Case {
        std::size_t from;
        int arrow;
        std::size_t target;
    };
    const Case cases[] = {
        {10, kUp, 11},   // from the top, (900, 0) first met coming up from the bottom
        {0, kDown, 3},   // from the bottom, of the others (200, 560) first met from the top
        {4, kLeft, 5},   // from the left, the one left: (410, 360)
        {8, kRight, 3},  // all three brought in: the first met from the left
        {11, kDown, 3},  // (900, 0) also ends the bottom and the right: its own wraps share out those
        {11, kRight, 5}, // it cannot reach
        {1, kUp, 2},     // rules 1-3 where something is ahead
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.target(c.from, c.arrow), c.target) << "from " << c.from << " arrow " << c.arrow;
    }
    // Nothing apart: the highlight stays at the edges.
    KXPArrowNavigation row({{100, 100}, {300, 100}, {500, 100}});
    EXPECT_EQ(row.target(2, kRight), KXPArrowNavigation::kStays);
    EXPECT_EQ(row.target(0, kUp), KXPArrowNavigation::kStays);
    EXPECT_EQ(row.target(3, kUp), KXPArrowNavigation::kStays) << "no such button";
}

TEST(ArrowNavigation, TheMapFollowsItsPlacesAndAPlaceThatIsNoButton)
{
    KXPArrowNavigation map(kTwelve);
    // The same places keep the map; a moved one changes it, wraps included.
    EXPECT_EQ(map.target(10, kUp), 11u);
    map.setPlaces(kTwelve);
    EXPECT_EQ(map.target(4, kLeft), 5u);
    std::vector<sg::SGPoint> moved = kTwelve;
    moved[11] = sg::SGPoint(900, 200);
    map.setPlaces(moved);
    EXPECT_EQ(map.target(10, kUp), 5u) << "(900, 200) is no longer apart";
    moved[1] = sg::SGPoint(380, 360);
    map.setPlaces(moved);
    EXPECT_EQ(map.target(5, kLeft), 1u) << "(380, 360) now lies in (410, 360)'s row";
    EXPECT_EQ(map.places().size(), kTwelve.size());

    // From a place that is no button (a highlight gone hidden): rules 1-3 over the buttons, buttons at
    // that very place by the screen's order, and with nothing ahead the first met of the groups apart
    // it cannot reach.
    KXPArrowNavigation twelve(kTwelve);
    EXPECT_EQ(twelve.targetFromPlace(sg::SGPoint(700, 0), 1, kRight), 0u);
    EXPECT_EQ(twelve.targetFromPlace(sg::SGPoint(760, 0), 0, kRight), 0u) << "at the place, after it in order";
    EXPECT_EQ(twelve.targetFromPlace(sg::SGPoint(760, 0), 1, kLeft), 0u) << "at the place, before it in order";
    EXPECT_EQ(twelve.targetFromPlace(sg::SGPoint(760, 0), 1, kRight), 9u);
    EXPECT_EQ(twelve.targetFromPlace(sg::SGPoint(1000, 300), 12, kRight), 3u) << "(200, 560), the leftmost apart";
    std::vector<std::size_t> ties;
    EXPECT_EQ(twelve.target(6, kUp, &ties), 2u);
    EXPECT_FALSE(ties.empty());
    EXPECT_EQ(ties.back(), 2u);
}

} // namespace
