// The real player runs the sample game headless from a scripted input file: from the menu into the
// shop, two magnets bought with coins, back to the menu, into World1, one magnet used from the HUD,
// then the background (which saves); the stored progress holds what was bought and used. The window
// is 1136 x 640 pixels, one pixel per design point; touches are counted from the top left.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/SGUserDefaultStore.h"
#include "player/progress/KXPScoreStore.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/support/TempDir.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::runPlayer;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

// Loading ends well before frame 300.
const char* const kShopping =
    "# Shop on the menu\n"
    "300 touch-begin 1 568 420\n"
    "302 touch-end 1 568 420\n"
    "# Buy Magnet twice (3 coins each)\n"
    "340 touch-begin 2 300 240\n"
    "342 touch-end 2 300 240\n"
    "350 touch-begin 2 300 240\n"
    "352 touch-end 2 300 240\n"
    "# back to the menu, then Play\n"
    "380 touch-begin 3 568 540\n"
    "382 touch-end 3 568 540\n"
    "430 touch-begin 4 568 320\n"
    "432 touch-end 4 568 320\n"
    "# the HUD's magnet button\n"
    "480 touch-begin 5 996 310\n"
    "482 touch-end 5 996 310\n"
    "# into the background: the progress is saved\n"
    "500 enter-background\n";

class KxplayerShop : public kxtest::SamplePlayerTest {};

TEST_F(KxplayerShop, BuysMagnetsInTheShopAndUsesOneInPlay) {
    // A wallet of 6 coins from an earlier run.
    KXPScoreStore::clear();
    KXPScoreStore::global().coins.add(6);
    {
        sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
        store.setString("QV_Version", "1");
        store.setString("KXP_Scores", KXPScoreStore::serialize());
        ASSERT_TRUE(store.flush());
    }
    dir.write("shop.txt", kShopping);
    const PlayerRun run =
        runPlayer(dir, dir.path(), {"--headless", "--frames", "540", "--input", dir.file("shop.txt"), kSample});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Screen On Enter: Shop"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Screen On Enter: HUD"), std::string::npos) << run.out;

    const sg::SGUserDefaultStore store = progress();
    KXPScoreStore::clear();
    KXPScoreStore::deserialize(text(store, "QV_Version"), text(store, "KXP_Scores"), true);
    EXPECT_EQ(KXPScoreStore::global().coins.total, 0) << "two magnets at 3 coins";
    // The magnet is the only item: 2 at the start ("Max Refill"), 2 bought, 1 used.
    const std::string magnets = text(store, "KXP_Inventory_0");
    EXPECT_EQ(magnets.substr(magnets.find(':') + 1), "3") << magnets;
}

} // namespace
