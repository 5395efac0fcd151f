// A store of the first format read by the real player after one changed byte: a note holding a line
// end beside the damaged entry starts with the player, and the save at its end writes it as it was.

#include <string>

#include <gtest/gtest.h>

#include "engine/store/SGUserDefaultStore.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/support/UserDefaultsFormatOne.h"

namespace {

using KxplayerFirstFormatDamage = kxtest::SamplePlayerTest;

// A score, a note of two lines and a coin count, the score's kind changed from "i" to "x": the player
// starts with the note and the coins, names the damaged file's copy, and saves both as written.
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
    EXPECT_NE(run.out.find("; starting with the 2 whole entries it holds\n", line), std::string::npos) << run.out;

    const sg::SGUserDefaultStore written = progress();
    EXPECT_EQ(text(written, "KXP_B_note"), "line1\nline2");
    int coins = 0;
    EXPECT_TRUE(written.integerValue("KXP_C_coins", coins));
    EXPECT_EQ(coins, 420);
}

} // namespace
