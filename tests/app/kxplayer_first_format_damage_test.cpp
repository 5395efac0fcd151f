// A store of the first format read by the real player after one changed byte: the checksum confirms
// the one mend that reads the damaged entry whole, so it starts with the player as written, and so does
// the note holding a line end beside it; the save at its end writes them as they were.

#include <string>

#include <gtest/gtest.h>

#include "engine/store/SGUserDefaultStore.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/support/UserDefaultsFormatOne.h"

namespace {

using KxplayerFirstFormatDamage = kxtest::SamplePlayerTest;

// A score, a note of two lines and a coin count, the score's kind changed from "i" to "x": the player
// names the damaged file's copy, starts with all three (the score mended), and saves them as written.
TEST_F(KxplayerFirstFormatDamage, ANoteBesideADamagedEntryStartsAndIsSaved) {
    const std::string path = sg::SGUserDefaultStore::defaultPath();
    sg::SGUserDefaultStore store("unused");
    store.setInteger("KXP_A_score", 1500);
    store.setString("KXP_B_note", "line1\nline2");
    store.setInteger("KXP_C_coins", 420);
    std::string damaged = kxtest::serializeFormatOne(store.entries());
    const std::size_t kind = damaged.find("i 11 4\nKXP_A_score");
    ASSERT_NE(kind, std::string::npos) << damaged;
    damaged[kind] = 'x';
    dir.write("config/kxplayer/UserDefaults.store", damaged);

    const kxtest::PlayerRun run =
        kxtest::runPlayer(dir, dir.path(), {"--headless", "--frames", "30", kxtest::sampleGameFolder()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t line = run.out.find("[SGUserDefaultStore] " + path + " is damaged (");
    ASSERT_NE(line, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; starting with the 3 whole entries it holds\n", line), std::string::npos) << run.out;

    const sg::SGUserDefaultStore written = progress();
    int score = 0;
    EXPECT_TRUE(written.integerValue("KXP_A_score", score));
    EXPECT_EQ(score, 1500);
    EXPECT_EQ(text(written, "KXP_B_note"), "line1\nline2");
    int coins = 0;
    EXPECT_TRUE(written.integerValue("KXP_C_coins", coins));
    EXPECT_EQ(coins, 420);
}

} // namespace
