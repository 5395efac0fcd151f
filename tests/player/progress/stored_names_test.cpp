// Records of the score, lock-state and checkpoint texts keep every name, whatever it holds, and
// texts stored by the previous version (which left out names holding ':' or ';') read as they did.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/progress/KXLockStates.h"
#include "player/progress/KXPCheckpointStore.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPStoredRecord.h"

namespace {

// Plain names, the separators alone and together, the escape character alone and in the very
// sequences that stand for a separator, and names that look like a record or its mark.
const std::vector<std::string> kNames = {
    "World1",    "World 2: Night", "GATE;NIGHT", "a:b;c",   ":",        ";",           "::;;",
    "50%",       "%",              "%3A",        "%3B:x",   "%25;",     "x:%",         "Run:",
    ";Run",      "1 2:3",          "\\:",        "%%3A3A",  "<kxp>:",   "\xC3\x9C:ber",
};

// The three stores are static and outlive a test, and the tests here compare exact entry counts,
// so they are emptied on both sides of each test.
class StoredNames : public ::testing::Test {
protected:
    void SetUp() override { clearAll(); }
    void TearDown() override { clearAll(); }
    static void clearAll()
    {
        KXPScoreStore::clear();
        KXPCheckpointStore::clear();
        KXLockStates::clear();
    }
};

TEST_F(StoredNames, AnEscapedNameEndsItsRecordWithTheMarkAndAPlainOneIsWrittenAsBefore)
{
    EXPECT_EQ(KXPStoredRecord::write("World1", "1 2"), "World1:1 2");
    EXPECT_EQ(KXPStoredRecord::write("50%", "1"), "50%:1") << "no separator: written as it is";
    // The colon becomes %3A, and the extra ":%" at the end tells the reader that the name is
    // escaped.
    EXPECT_EQ(KXPStoredRecord::write("Meadow: Run", "115 0"), "Meadow%3A Run:115 0:%");
    EXPECT_EQ(KXPStoredRecord::write("GATE;NIGHT", "0"), "GATE%3BNIGHT:0:%");
    // Once a separator forces escaping, a percent sign in the name is escaped too, as %25.
    // Otherwise a name that really holds "%3A" would come back with a colon.
    EXPECT_EQ(KXPStoredRecord::write("5%:", "0"), "5%25%3A:0:%");

    std::string name;
    std::string values;
    KXPStoredRecord::read("Meadow%3A Run:115 0:%", name, values);
    EXPECT_EQ(name, "Meadow: Run");
    EXPECT_EQ(values, "115 0");
}

TEST_F(StoredNames, EveryNameRoundTripsThroughEachStore)
{
    for (const std::string& name : kNames) {
        KXPScoreEntry& scores = KXPScoreStore::entry(name);
        scores.distance.best = 115.0f;
        // The length of the name serves as its value, so a record that ends up under a name of
        // another length is noticed.
        scores.points.total = static_cast<std::int32_t>(name.size());
        KXPCheckpointStore::entry(name) = {{1.5f, 2.0f}, {-3.0f, 0.0f}, 1136.0f, static_cast<int>(name.size())};
        KXLockStates::state(name) = name.size() % 2 == 0;
    }
    KXPScoreStore::global().coins.total = 250;
    // For locks the empty name is an ordinary entry, while in the score store it is the global
    // one. kNames has no empty name, so both stores end up with one entry more than the list.
    KXLockStates::state("") = false;
    const std::string scores = KXPScoreStore::serialize();
    const std::string checkpoints = KXPCheckpointStore::serialize();
    const std::string locks = KXLockStates::serialize();
    // The texts are taken before this, so whatever is found afterwards was read from them.
    clearAll();

    KXPScoreStore::deserialize("1.0", scores, true);
    KXPCheckpointStore::deserialize(checkpoints);
    KXLockStates::deserialize(locks);
    ASSERT_EQ(KXPScoreStore::entries().size(), kNames.size() + 1) << scores;
    ASSERT_EQ(KXPCheckpointStore::entries().size(), kNames.size()) << checkpoints;
    ASSERT_EQ(KXLockStates::entries().size(), kNames.size() + 1) << locks;
    for (const std::string& name : kNames) {
        SCOPED_TRACE(name);
        ASSERT_EQ(KXPScoreStore::entries().count(name), 1u) << scores;
        EXPECT_EQ(KXPScoreStore::entries().at(name).distance.best, 115.0f);
        EXPECT_EQ(KXPScoreStore::entries().at(name).points.total, static_cast<std::int32_t>(name.size()));
        ASSERT_EQ(KXPCheckpointStore::entries().count(name), 1u) << checkpoints;
        const KXPCheckpoint& checkpoint = KXPCheckpointStore::entries().at(name);
        EXPECT_EQ(checkpoint.position.x, 1.5f);
        EXPECT_EQ(checkpoint.cameraOffset.x, -3.0f);
        EXPECT_EQ(checkpoint.sectionId, static_cast<int>(name.size()));
        ASSERT_EQ(KXLockStates::entries().count(name), 1u) << locks;
        EXPECT_EQ(KXLockStates::entries().at(name), name.size() % 2 == 0);
    }
    EXPECT_EQ(KXPScoreStore::entries().at("").coins.total, 250) << "the global entry";
    EXPECT_FALSE(KXLockStates::entries().at("")) << "the empty lock name";

    // The texts read back write the same records again.
    EXPECT_EQ(KXPCheckpointStore::serialize().size(), checkpoints.size());
    EXPECT_EQ(KXLockStates::serialize().size(), locks.size());
}

// Texts as the previous version stored them: no name held ':' or ';', but any name could hold '%',
// "%3A", a trailing mark-like text or a backslash, and each is read exactly as it was written.
TEST_F(StoredNames, TextsOfThePreviousVersionReadAsBefore)
{
    // Each group is best, total and a flag, for distance, points and coins; a flag of 1 is
    // followed by the three numbers of a saved copy. In World1 the points are 12 and 40 with flag
    // 1 and the copy 7 0 0, which leaves 3 9 0 for the coins. None of these records ends in the
    // ":%" mark, so "%3A" in a name stays as it is.
    KXPScoreStore::deserialize("1.0",
                               "World1:1523.25 4000 0 12 40 1 7 0 0 3 9 0;<kxp_score_global>:0 0 0 0 0 0 0 250 0;"
                               "50%3A off:10 20 0 0 0 0 0 0 0;%:5 5 0 0 0 0 0 0 0;a\\b%25:1 1 0 0 0 0 0 0 0",
                               true);
    ASSERT_EQ(KXPScoreStore::entries().size(), 5u);
    const KXPScoreEntry& world = KXPScoreStore::entries().at("World1");
    EXPECT_EQ(world.distance.best, 1523.25f);
    EXPECT_EQ(world.distance.total, 4000.0f);
    ASSERT_TRUE(world.points.saved);
    EXPECT_EQ(world.points.saved->current, 7);
    EXPECT_EQ(world.coins.total, 9);
    EXPECT_EQ(KXPScoreStore::entries().at("").coins.total, 250);
    EXPECT_EQ(KXPScoreStore::entries().at("50%3A off").distance.best, 10.0f);
    EXPECT_EQ(KXPScoreStore::entries().at("%").distance.best, 5.0f);
    EXPECT_EQ(KXPScoreStore::entries().at("a\\b%25").distance.best, 1.0f);

    // An empty version selects the format without flags: best and total for each of the three
    // groups, so the coin total is the sixth number.
    KXPScoreStore::deserialize("", "Old%3B:1 2 3 4 5 6", true);
    ASSERT_EQ(KXPScoreStore::entries().count("Old%3B"), 1u) << "the older six-number format";
    EXPECT_EQ(KXPScoreStore::entries().at("Old%3B").coins.total, 6);

    // Position, camera offset, placement distance and section id; "x%" ends in a percent sign but
    // has no third field, so it isn't taken for a marked record, and -1 is kept as a section id.
    KXPCheckpointStore::deserialize("Level 1:100.5 200 -12.25 0 1136 7;%3A%3B:1 2 3 4 5 6;x%:0 0 0 0 0 -1");
    ASSERT_EQ(KXPCheckpointStore::entries().size(), 3u);
    EXPECT_EQ(KXPCheckpointStore::entries().at("Level 1").position.x, 100.5f);
    EXPECT_EQ(KXPCheckpointStore::entries().at("Level 1").sectionId, 7);
    EXPECT_EQ(KXPCheckpointStore::entries().at("%3A%3B").sectionId, 6);
    EXPECT_EQ(KXPCheckpointStore::entries().at("x%").sectionId, -1);

    // "%25%:1" is the closest to an escaped record, but its last percent sign belongs to the name
    // and not to a field after the value, so the name is kept whole. ":1" is the empty name.
    KXLockStates::deserialize("door:0;gate:1;%3A:0;100%:0;:1;%25%:1");
    ASSERT_EQ(KXLockStates::entries().size(), 6u);
    EXPECT_FALSE(KXLockStates::entries().at("door"));
    EXPECT_TRUE(KXLockStates::entries().at("gate"));
    EXPECT_FALSE(KXLockStates::entries().at("%3A"));
    EXPECT_FALSE(KXLockStates::entries().at("100%"));
    EXPECT_TRUE(KXLockStates::entries().at(""));
    EXPECT_TRUE(KXLockStates::entries().at("%25%"));
}

} // namespace
