/*
 * Checks the checkpoint store mainly as a round trip: checkpoints set through entry() or current()
 * go out as text through serialize() and come back through deserialize(), which replaces whatever
 * was held. The store and the scene name query are shared by the whole process, so the fixture
 * clears both around each test. The cases cover a missing scene name, number notation, short or
 * broken records, figures that are not finite, and names holding separators under a comma locale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "player/progress/KXPCheckpointStore.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "tests/player/progress/CommaLocale.h"

namespace {

// The fixture's query reads this on each call, so assigning it switches the current scene. It is
// not reset between tests.
std::string g_scene;

class CheckpointStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        KXPCheckpointStore::clear();
        KXPCurrentSceneName::setQuery([] { return g_scene; });
    }
    void TearDown() override
    {
        // Otherwise a later test in the same binary would still get g_scene as its scene name.
        KXPCurrentSceneName::setQuery(nullptr);
        KXPCheckpointStore::clear();
    }
};

void expectCheckpoint(const KXPCheckpoint& c, float x, float y, float ox, float oy, float placement, int section)
{
    EXPECT_FLOAT_EQ(c.position.x, x);
    EXPECT_FLOAT_EQ(c.position.y, y);
    EXPECT_FLOAT_EQ(c.cameraOffset.x, ox);
    EXPECT_FLOAT_EQ(c.cameraOffset.y, oy);
    EXPECT_FLOAT_EQ(c.placementDistance, placement);
    EXPECT_EQ(c.sectionId, section);
}

TEST_F(CheckpointStore, CurrentNeedsASceneName)
{
    g_scene = "";
    EXPECT_EQ(KXPCheckpointStore::current(), nullptr);
    EXPECT_TRUE(KXPCheckpointStore::entries().empty());
    g_scene = "Level 1";
    KXPCheckpoint* checkpoint = KXPCheckpointStore::current();
    ASSERT_NE(checkpoint, nullptr);
    expectCheckpoint(*checkpoint, 0, 0, 0, 0, 0, -1);
    // The second call must find the same entry, not make another.
    EXPECT_EQ(KXPCheckpointStore::current(), checkpoint);
}

TEST_F(CheckpointStore, WritesGeneralNotation)
{
    EXPECT_EQ(KXPCheckpointStore::serialize(), "");
    KXPCheckpoint& c = KXPCheckpointStore::entry("Level 1");
    c.position = sg::SGPoint(100.5f, 200.0f);
    c.cameraOffset = sg::SGPoint(-12.25f, 0.0f);
    c.placementDistance = 1136.0f;
    c.sectionId = 7;
    EXPECT_EQ(KXPCheckpointStore::serialize(), "Level 1:100.5 200 -12.25 0 1136 7");
    c.position = sg::SGPoint(1e9f, 1.5e-5f);
    c.cameraOffset = sg::SGPoint(123.45678f, -45.0f);
    c.placementDistance = 0.1f;
    // Very large and small figures take an exponent. 123.45678 needs eight digits, yet 0.1 must
    // stay short: nine digits would print 0.100000001.
    EXPECT_EQ(KXPCheckpointStore::serialize(), "Level 1:1e+09 1.5e-05 123.45678 -45 0.1 7");
}

// The figures are those expected for record "A"; they are not checked when count is 0.
struct ReadCase {
    const char* text;
    std::size_t count;
    float x, y, ox, oy, placement;
    int section;
};

TEST_F(CheckpointStore, ReadsRecordsAsFarAsTheyGo)
{
    // Reading stops at the first bad figure: "A:1 x 3 4 5 6" gives x = 1, and the rest keep their
    // defaults, 0 and section -1. A repeated name keeps its first record, and a record without a
    // name is dropped.
    const std::vector<ReadCase> cases = {
        {"A:1 2 3 4 5 6;B:7 8 9 10 11 12", 2, 1, 2, 3, 4, 5, 6},
        {"A:1 2 3 4 5 6;", 1, 1, 2, 3, 4, 5, 6},
        {"A:1 2", 1, 1, 2, 0, 0, 0, -1},
        {"A:", 1, 0, 0, 0, 0, 0, -1},
        {"A:1 x 3 4 5 6", 1, 1, 0, 0, 0, 0, -1},
        {"A:1 2 3 4 5 6;A:9 9 9 9 9 9", 1, 1, 2, 3, 4, 5, 6},
        {":1 2 3 4 5 6", 0, 0, 0, 0, 0, 0, -1},
        {"", 0, 0, 0, 0, 0, 0, -1},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        // This name is in none of the texts, so the size check fails if reading leaves old entries
        // behind.
        KXPCheckpointStore::entry("stale");
        KXPCheckpointStore::deserialize(c.text);
        ASSERT_EQ(KXPCheckpointStore::entries().size(), c.count);
        if (c.count > 0) {
            expectCheckpoint(KXPCheckpointStore::entries().at("A"), c.x, c.y, c.ox, c.oy, c.placement, c.section);
        }
    }
}

TEST_F(CheckpointStore, ACheckpointWithAFigureThatIsNotFiniteIsNoCheckpoint)
{
    // 1e39 is beyond the float range (about 3.4e38). One such figure puts the whole record back to
    // defaults, but its name stays, hence two entries.
    for (const char* text : {"A:inf 2 3 4 5 6", "A:1 2 3 -nan 5 6", "A:1 2 3 4 1e39 6", "A:1 2 3 4 NAN"}) {
        SCOPED_TRACE(text);
        KXPCheckpointStore::deserialize(std::string(text) + ";B:1 2 3 4 5 6");
        ASSERT_EQ(KXPCheckpointStore::entries().size(), 2u);
        expectCheckpoint(KXPCheckpointStore::entries().at("A"), 0, 0, 0, 0, 0, -1);
        expectCheckpoint(KXPCheckpointStore::entries().at("B"), 1, 2, 3, 4, 5, 6);
    }
    const float figures[] = {std::numeric_limits<float>::infinity(), std::nanf("")};
    for (const float figure : figures) {
        KXPCheckpointStore::clear();
        // Writing differs from reading: the entry with the bad figure is left out altogether, name
        // included, with no stray ';'.
        KXPCheckpointStore::entry("B") = {{1.0f, 2.0f}, {3.0f, 4.0f}, 5.0f, 6};
        KXPCheckpointStore::entry("A") = {{1.0f, 2.0f}, {3.0f, figure}, 5.0f, 6};
        EXPECT_EQ(KXPCheckpointStore::serialize(), "B:1 2 3 4 5 6") << figure;
    }
}

TEST_F(CheckpointStore, RoundTripUnderACommaLocaleWhateverTheNamesHold)
{
    // Must live until the end of the test, since its destructor puts the "C" locale back.
    kxprogresstest::CommaLocale locale;
    KX_REQUIRE_COMMA_LOCALE(locale);
    KXPCheckpointStore::entry("Level 1") = {{100.5f, -0.125f}, {-12.25f, 3.3333333f}, 1136.75f, 7};
    KXPCheckpointStore::entry("B") = {{1e9f, 1.5e-5f}, {0.0f, 0.0f}, 0.0f, -1};
    KXPCheckpointStore::entry("World 2: Night;") = {{1.0f, 2.0f}, {3.0f, 4.0f}, 5.0f, 6};
    const std::string text = KXPCheckpointStore::serialize();
    // No name here holds a comma, so one in the text could only come from a number such as
    // "100,5".
    EXPECT_EQ(text.find(','), std::string::npos) << text;

    KXPCheckpointStore::deserialize(text);
    ASSERT_EQ(KXPCheckpointStore::entries().size(), 3u) << text;
    expectCheckpoint(KXPCheckpointStore::entries().at("Level 1"), 100.5f, -0.125f, -12.25f, 3.3333333f, 1136.75f, 7);
    expectCheckpoint(KXPCheckpointStore::entries().at("B"), 1e9f, 1.5e-5f, 0, 0, 0, -1);
    expectCheckpoint(KXPCheckpointStore::entries().at("World 2: Night;"), 1, 2, 3, 4, 5, 6);
}

} // namespace
