/*
 * Checks the score store, where each scene's entry holds distance, points and coins, each with a
 * current, best and total figure and an optional saved copy. The tests go from the arithmetic of
 * one value to sums and resets over entries, then to the text that serialize() writes and
 * deserialize() reads in two formats. The global entry lives in the same map under the empty name
 * and is written as <kxp_score_global>. The store is shared by the whole process, so the fixture
 * clears it around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPScoreStore.h"
#include "tests/player/progress/CommaLocale.h"

namespace {

class ScoreStore : public ::testing::Test {
protected:
    void SetUp() override { KXPScoreStore::clear(); }
    void TearDown() override
    {
        KXPScoreStore::clear();
        // CurrentFollowsTheSceneName first expects the global entry, which holds only while no
        // query is left over from another test.
        KXPCurrentSceneName::setQuery(nullptr);
    }
};

// Looks the name up without adding it, which entry() would do.
bool has(const std::string& name)
{
    return KXPScoreStore::entries().count(name) != 0;
}

TEST_F(ScoreStore, ValueOperations)
{
    KXPScoreValue<std::int32_t> coins;
    coins.current = 50;
    coins.total = 40;
    // Total goes from 40 to 10, and current drops from 50 to that same 10, not to 50 - 30 = 20.
    // The saved copy is taken after the change, so it holds 10 too.
    coins.debit(30);
    EXPECT_EQ(coins.total, 10);
    EXPECT_EQ(coins.current, 10);
    ASSERT_TRUE(coins.saved);
    EXPECT_EQ(coins.saved->current, 10);

    KXPScoreValue<float> distance;
    distance.add(5.0f);
    distance.add(2.5f);
    EXPECT_EQ(distance.current, 7.5f);
    EXPECT_EQ(distance.best, 7.5f);
    EXPECT_EQ(distance.total, 7.5f);
    distance.rollback();
    EXPECT_EQ(distance.current, 0.0f) << "no copy rolls back to 0";
    distance.current = 3.0f;
    distance.snapshot();
    distance.current = 9.0f;
    distance.rollback();
    EXPECT_EQ(distance.current, 3.0f);
    // Best had reached 7.5 above, yet the copy's best is 0: snapshot() stored the current figure
    // but not the best.
    EXPECT_EQ(distance.saved->best, 0.0f);
}

// Coins and points are whole numbers held at the int limits: nothing wraps to the other sign, and
// session sums beyond a float's whole numbers keep every coin.
TEST_F(ScoreStore, WholeNumberValuesStopAtTheIntLimits)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // The amount is added, or taken off when debit is set. A negative price therefore raises the
    // total: kMax - 2 plus 5 would pass the limit and stops at kMax, while current stays 0.
    const struct {
        const char* name;
        std::int32_t current, total;
        bool debit;
        std::int32_t amount;
        std::int32_t wantCurrent, wantTotal;
    } cases[] = {
        {"a coin onto a full wallet", kMax, kMax, false, 1, kMax, kMax},
        {"a big reward", 10, kMax - 5, false, kMax, kMax, kMax},
        {"a negative reward at the bottom", kMin + 1, kMin + 1, false, -5, kMin, kMin},
        {"a negative price paid from a near-full wallet", 0, kMax - 2, true, -5, 0, kMax},
        {"a price from a wallet at the bottom", kMin, kMin, true, 10, kMin, kMin},
        {"an ordinary price", 50, 40, true, 30, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KXPScoreValue<std::int32_t> coins;
        coins.current = c.current;
        coins.total = c.total;
        if (c.debit) {
            coins.debit(c.amount);
        } else {
            coins.add(c.amount);
        }
        EXPECT_EQ(coins.current, c.wantCurrent);
        EXPECT_EQ(coins.total, c.wantTotal);
    }

    // A world's coin onto a wallet at the limit, and the store written with it.
    KXPScoreStore::global().coins.add(kMax);
    KXPScoreStore::entry("World3").coins.add(1);
    KXPScoreStore::global().coins.add(1);
    EXPECT_EQ(KXPScoreStore::global().coins.total, kMax);
    // These are the last three figures of the global record: coins best, coins total and 0 for no
    // saved copy.
    EXPECT_NE(KXPScoreStore::serialize().find(" 2147483647 2147483647 0"), std::string::npos)
        << KXPScoreStore::serialize();

    // Sums past 2^24 keep every coin; past the int range they stop at its limit.
    KXPScoreStore::clear();
    // Between 2^24 and 2^25 a float moves in steps of 2, so it could hold neither 20000001 nor the
    // sum 20000003.
    KXPScoreStore::entry("a").coins.current = 20000001;
    KXPScoreStore::entry("b").coins.current = 2;
    KXPScoreStore::entry("a").points.current = kMax;
    KXPScoreStore::entry("b").points.current = kMax;
    KXPScoreStore::entry("c").points.current = -kMax;
    EXPECT_EQ(KXPScoreStore::sessionCoins(), 20000003);
    // The true sum is kMax + kMax - kMax = kMax. Limiting after each addition could give kMax,
    // kMax, then 0, so the limit must be applied once, to a wider sum.
    EXPECT_EQ(KXPScoreStore::sessionPoints(), kMax) << "whatever order the map gives";
    KXPScoreStore::entry("c").points.current = kMin;
    KXPScoreStore::entry("d").points.current = kMin;
    KXPScoreStore::entry("e").points.current = kMin;
    // Two kMax and three kMin come to kMin - 2, just past the lower limit.
    EXPECT_EQ(KXPScoreStore::sessionPoints(), kMin);
}

TEST_F(ScoreStore, SessionSumsLeaveOutTheGlobalEntryAndResetKeepsBestAndTotal)
{
    KXPScoreStore::entry("a").coins.current = 2;
    KXPScoreStore::entry("b").coins.current = 3;
    KXPScoreStore::global().coins.current = 100;
    EXPECT_EQ(KXPScoreStore::sessionCoins(), 5);

    // This reference is used across the resets below, so reset() has to change entries in place.
    KXPScoreEntry& a = KXPScoreStore::entry("a");
    a.points.current = 7;
    a.points.best = 9;
    a.points.total = 20;
    a.coins.best = 4;
    // The first three flags choose the values, the second being points. The fourth does nothing by
    // itself.
    KXPScoreStore::reset(false, false, false, true);
    EXPECT_EQ(a.coins.best, 4) << "no value chosen: nothing happens";
    KXPScoreStore::reset(false, true, false, false);
    EXPECT_EQ(a.points.current, 0);
    EXPECT_EQ(a.points.best, 9);
    EXPECT_EQ(a.points.total, 20);
    // The reset also leaves a saved copy at 0, so a later rollback cannot bring the 7 back.
    ASSERT_TRUE(a.points.saved);
    EXPECT_EQ(a.points.saved->current, 0);
    EXPECT_EQ(a.coins.current, 2);
}

TEST_F(ScoreStore, CurrentFollowsTheSceneName)
{
    EXPECT_EQ(&KXPScoreStore::current(), &KXPScoreStore::global());
    KXPCurrentSceneName::setQuery([] { return std::string("Forest"); });
    // Either call may be the one that adds the entry; both must arrive at the same object.
    EXPECT_EQ(&KXPScoreStore::current(), &KXPScoreStore::entry("Forest"));
}

TEST_F(ScoreStore, WritesTheDocumentedRecords)
{
    EXPECT_EQ(KXPScoreStore::serialize(), "");
    KXPScoreEntry& forest = KXPScoreStore::entry("Forest");
    forest.distance.best = 1523.25f;
    forest.distance.total = 4000.0f;
    forest.points.best = 12;
    forest.points.total = 40;
    // savedCopy() makes the copy when there is none; its other two figures stay 0.
    forest.points.savedCopy().current = 7;
    forest.coins.best = 3;
    forest.coins.total = 9;
    // Values go in the order distance, points, coins, each as best, total and a copy flag. After a
    // flag of 1 come the copy's current, best and total, so points read "12 40 1 7 0 0". The
    // entry's own current figures are not written.
    EXPECT_EQ(KXPScoreStore::serialize(), "Forest:1523.25 4000 0 12 40 1 7 0 0 3 9 0");
    KXPScoreStore::clear();
    // Asking for the global entry is enough to add it, and so to have it written.
    KXPScoreStore::global();
    EXPECT_EQ(KXPScoreStore::serialize(), "<kxp_score_global>:0 0 0 0 0 0 0 0 0");
}

// The name is the key expected in the map, so it is empty for the global entry; pointsCopy tells
// whether points should have a saved copy.
struct ReadCase {
    const char* version;
    const char* text;
    const char* name;
    float distanceBest, distanceTotal;
    int pointsBest, pointsTotal, coinsBest, coinsTotal;
    bool pointsCopy;
};

TEST_F(ScoreStore, ReadsBothFormats)
{
    // With an empty version, the number of blanks picks the format: "1 2 3 4 5 6" is three pairs
    // of best and total without flags, while nine figures are read as the current format. In "1 2
    // 0 3 4 1 7 8 9 5 6 0" the flag 1 makes 7 8 9 the points copy, so coins are 5 and 6. Text that
    // is no number ends the record, but "inf" or "NaN(12)" counts as one figure and keeps the
    // later ones in place.
    const std::vector<ReadCase> cases = {
        {"", "a:1 2 3 4 5 6", "a", 1, 2, 3, 4, 5, 6, false},
        {"", "a:1 2 0 3 4 0 5 6 0", "a", 1, 2, 3, 4, 5, 6, false},          // 8 blanks: current format
        {"1.0", "<kxp_score_global>:0 100 0 0 0 0 0 250 0", "", 0, 100, 0, 0, 0, 250, false},
        {"1.0", "a:1 2 0 3 4 1 7 8 9 5 6 0", "a", 1, 2, 3, 4, 5, 6, true},
        {"1.0", "a:1 2 0 3 x 5 6 0", "a", 1, 2, 3, 0, 0, 0, false},          // stops at the bad number
        {"1.0", "a:1 2", "a", 1, 2, 0, 0, 0, 0, false},                       // missing numbers read 0
        {"1.0", "a", "a", 0, 0, 0, 0, 0, 0, false},                           // no ':' : all zero
        {"1.0", "a:1 2 0 3 4 0 5 6 0;a:9 9 0 9 9 0 9 9 0", "a", 1, 2, 3, 4, 5, 6, false},
        {"1.0", ";;a:1 2 0 3 4 0 5 6 0;", "a", 1, 2, 3, 4, 5, 6, false},
        // A figure that is not finite is missing (0) and the rest of the record reads.
        {"1.0", "a:inf -nan 0 3 4 0 5 6 0", "a", 0, 0, 3, 4, 5, 6, false},
        {"1.0", "a:nan 7 0 3 4 0 5 6 0", "a", 0, 7, 3, 4, 5, 6, false},
        {"1.0", "a:-INFINITY 1e39 0 3 4 0 5 6 0", "a", 0, 0, 3, 4, 5, 6, false},
        {"1.0", "a:1 NaN(12) 0 3 4 1 7 8 9 5 6 0", "a", 1, 0, 3, 4, 5, 6, true},
        {"", "a:inf 2 3 4 5 6", "a", 0, 2, 3, 4, 5, 6, false},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        // True starts the session figures from 0; false keeps those of names found in the text.
        KXPScoreStore::deserialize(c.version, c.text, true);
        ASSERT_EQ(KXPScoreStore::entries().size(), 1u);
        ASSERT_TRUE(has(c.name));
        const KXPScoreEntry& e = KXPScoreStore::entries().at(c.name);
        EXPECT_EQ(e.distance.best, c.distanceBest);
        EXPECT_EQ(e.distance.total, c.distanceTotal);
        EXPECT_EQ(e.points.best, c.pointsBest);
        EXPECT_EQ(e.points.total, c.pointsTotal);
        EXPECT_EQ(e.coins.best, c.coinsBest);
        EXPECT_EQ(e.coins.total, c.coinsTotal);
        EXPECT_EQ(static_cast<bool>(e.points.saved), c.pointsCopy);
        EXPECT_EQ(e.distance.current, 0.0f);
    }
    KXPScoreStore::deserialize("1.0", "", false);
    EXPECT_TRUE(KXPScoreStore::entries().empty());
    // Only the marker stands for the global entry. A record with an empty name must not land on
    // it, although its key in the map is empty.
    KXPScoreStore::deserialize("1.0", ":1 2 0 3 4 0 5 6 0", false);
    EXPECT_TRUE(KXPScoreStore::entries().empty()) << "a record without a name is skipped";
}

TEST_F(ScoreStore, AFigureThatIsNotFiniteInASavedCopyIsMissing)
{
    // Distance is 1 2 with flag 1, and its copy "inf 5 nan" becomes 0 5 0. Coins total 6 shows
    // that the bad figures still took up their places.
    KXPScoreStore::deserialize("1.0", "a:1 2 1 inf 5 nan 3 4 0 5 6 0", true);
    const KXPScoreEntry& a = KXPScoreStore::entries().at("a");
    ASSERT_TRUE(a.distance.saved);
    EXPECT_EQ(a.distance.saved->current, 0.0f);
    EXPECT_EQ(a.distance.saved->best, 5.0f);
    EXPECT_EQ(a.distance.saved->total, 0.0f);
    EXPECT_EQ(a.coins.total, 6);
}

TEST_F(ScoreStore, AfterARunThatOverflowedARealRunSavesItsBest)
{
    KXPScoreValue<float> distance;
    distance.add(10.0f);
    const float huge = std::numeric_limits<float>::max();
    // All amounts go onto the same value, so their effects build up. The second huge one would
    // take the sum past the largest float to infinity.
    for (const float amount : {std::numeric_limits<float>::infinity(), std::nanf(""), huge, huge}) {
        distance.add(amount);
        EXPECT_TRUE(std::isfinite(distance.current) && std::isfinite(distance.total)) << amount;
        EXPECT_TRUE(std::isfinite(distance.best)) << amount;
    }

    // A text an earlier version stored after such a run.
    KXPScoreStore::deserialize("1.0", "World1:inf -nan 0 0 0 0 0 0 0;<kxp_score_global>:inf -nan 0 0 0 0 0 250 0",
                               true);
    KXPScoreStore::entry("World1").distance.add(115.0f);
    KXPScoreStore::global().distance.add(115.0f);
    // An infinite best could never be beaten. Read as 0, it gives way to the first real run of
    // 115.
    EXPECT_EQ(KXPScoreStore::entries().at("World1").distance.best, 115.0f);
    EXPECT_EQ(KXPScoreStore::global().distance.best, 115.0f);
    EXPECT_EQ(KXPScoreStore::global().coins.total, 250);

    KXPScoreStore::clear();
    KXPScoreEntry& scene = KXPScoreStore::entry("a");
    scene.distance.best = std::numeric_limits<float>::infinity();
    scene.distance.total = std::nanf("");
    scene.distance.savedCopy() = {-std::numeric_limits<float>::infinity(), 1.5f, std::nanf("")};
    // Each bad figure is written as 0 in its own place, so the copy keeps its flag and its 1.5.
    // The checkpoint store instead leaves out the whole entry.
    EXPECT_EQ(KXPScoreStore::serialize(), "a:0 0 1 0 1.5 0 0 0 0 0 0 0") << "never stored";
}

TEST_F(ScoreStore, ReadingKeepsTheSessionAndDropsNamesNotInTheText)
{
    KXPScoreStore::entry("scene").distance.current = 500.0f;
    KXPScoreStore::entry("gone").points.current = 3;
    KXPScoreStore::deserialize("1.0", "scene:300 200 0 0 0 0 0 0 0", false);
    EXPECT_FALSE(has("gone"));
    const KXPScoreEntry& scene = KXPScoreStore::entries().at("scene");
    EXPECT_EQ(scene.distance.current, 500.0f);
    // The text says 300, but the session that was kept has already reached 500, so best is raised
    // to match. Total, 200 in the text, is checked only against a lower bound.
    EXPECT_EQ(scene.distance.best, 500.0f);
    EXPECT_GE(scene.distance.total, 500.0f);

    KXPScoreStore::deserialize("1.0", "scene:300 200 0 0 0 0 0 0 0", true);
    EXPECT_EQ(KXPScoreStore::entries().at("scene").distance.current, 0.0f);
}

TEST_F(ScoreStore, RoundTripKeepsBestTotalAndCopiesUnderACommaLocale)
{
    // Stays in force for both writing and reading, until the test ends.
    kxprogresstest::CommaLocale locale;
    KX_REQUIRE_COMMA_LOCALE(locale);
    KXPScoreEntry& a = KXPScoreStore::entry("Level 1");
    a.distance.best = 123.45678f;
    a.distance.total = 1e9f;
    a.distance.savedCopy() = {0.5f, 1.5e-5f, -2.25f};
    a.points.best = -7;
    // The largest int, which a float cannot hold exactly, so it must be written and read as a
    // whole number.
    a.points.total = 2147483647;
    a.coins.savedCopy() = {1, 2, 3};
    KXPScoreEntry& g = KXPScoreStore::global();
    g.coins.total = 250;
    const std::string text = KXPScoreStore::serialize();
    EXPECT_EQ(text.find(','), std::string::npos) << text;

    // Reading with false keeps session figures, so the store is emptied first to make everything
    // checked below come from the text.
    KXPScoreStore::clear();
    KXPScoreStore::deserialize("1.0", text, false);
    ASSERT_EQ(KXPScoreStore::entries().size(), 2u);
    const KXPScoreEntry& b = KXPScoreStore::entries().at("Level 1");
    EXPECT_FLOAT_EQ(b.distance.best, 123.45678f);
    EXPECT_FLOAT_EQ(b.distance.total, 1e9f);
    ASSERT_TRUE(b.distance.saved);
    EXPECT_FLOAT_EQ(b.distance.saved->current, 0.5f);
    EXPECT_FLOAT_EQ(b.distance.saved->best, 1.5e-5f);
    EXPECT_FLOAT_EQ(b.distance.saved->total, -2.25f);
    EXPECT_EQ(b.points.best, -7);
    EXPECT_EQ(b.points.total, 2147483647);
    // Points never got a copy, and the flag 0 must not create one on reading.
    EXPECT_FALSE(b.points.saved);
    ASSERT_TRUE(b.coins.saved);
    EXPECT_EQ(b.coins.saved->total, 3);
    EXPECT_EQ(KXPScoreStore::entries().at("").coins.total, 250);
}

TEST_F(ScoreStore, ANameWithASeparatorIsKept)
{
    // Written as it stands, "a;b" would read as two records, "a" and "b", making three entries
    // with "good"; "a:b" would end its name at the ':' and come back as "a".
    for (const char* name : {"a:b", "a;b", "World 2: Night"}) {
        KXPScoreStore::clear();
        KXPScoreStore::entry("good").points.best = 4;
        KXPScoreStore::entry(name).points.best = 5;
        const std::string text = KXPScoreStore::serialize();
        KXPScoreStore::deserialize("1.0", text, true);
        ASSERT_EQ(KXPScoreStore::entries().size(), 2u) << text;
        EXPECT_EQ(KXPScoreStore::entries().at("good").points.best, 4);
        EXPECT_EQ(KXPScoreStore::entries().at(name).points.best, 5);
    }
}

} // namespace
