// The highlight that the arrow keys move among a screen's buttons shows on every button it reaches,
// whatever state the button is in, in runs of the real player with scripted keys: the menu's world
// lock (also after the reset empties the lock states under it) and the shop's character unlock
// button, locked and bought. The window is 1136 x 640 pixels, one pixel per design point; pixels are
// counted from the top left.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/SGUserDefaultStore.h"
#include "player/progress/KXPScoreStore.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"

namespace {

using kxtest::differingPixels;
using kxtest::PlayerRun;
using kxtest::runPlayer;
using kxtest::SampleShot;

// A button's picture around its centre (design point x, y), in screenshot pixels.
struct Area {
    int x0, y0, x1, y1;
};
Area around(int x, int y) {
    return Area{x - 40, 640 - y - 15, x + 40, 640 - y + 15};
}

int differing(const SampleShot& a, const SampleShot& b, const Area& area) {
    return differingPixels(a, b, area.x0, area.y0, area.x1, area.y1);
}

class KxplayerHighlight : public kxtest::SamplePlayerTest {
protected:
    void seedCoins(int coins) {
        KXPScoreStore::clear();
        KXPScoreStore::global().coins.add(coins);
        sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
        store.setString("QV_Version", "1");
        store.setString("KXP_Scores", KXPScoreStore::serialize());
        ASSERT_TRUE(store.flush());
    }
    // A run of the script with screenshots {frame, which}, written to NAME-WHICH.png.
    PlayerRun play(const std::string& name, const std::string& script, int frames,
                   const std::vector<std::pair<int, std::string>>& shots) {
        dir.write(name + ".txt", script);
        std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(frames), "--input",
                                              dir.file(name + ".txt")};
        for (const auto& [frame, which] : shots) {
            arguments.push_back("--screenshot");
            arguments.push_back(std::to_string(frame) + ":" + dir.file(name + "-" + which + ".png"));
        }
        arguments.push_back(kxtest::sampleGameFolder());
        return runPlayer(dir, dir.path(), arguments);
    }
    SampleShot shot(const std::string& name, const char* which) {
        return SampleShot(dir.file(name + "-" + which + ".png"));
    }
};

// Up highlights Play, Down twice reaches the World Lock. R asks to reset and OK empties the lock
// states, which rebuilds the lock's images under the highlight; Return then opens the lock's
// not-enough-coins panel, and Cancel leaves it highlighted.
TEST_F(KxplayerHighlight, TheWorldLockLooksHighlightedAlsoAfterTheResetRebuildsIt) {
    const PlayerRun run = play("menu",
                               "300 key-down Up\n301 key-up Up\n"
                               "310 key-down Down\n311 key-up Down\n"
                               "320 key-down Down\n321 key-up Down\n"
                               "350 key-down R\n351 key-up R\n"
                               "355 alert-answer OK\n"
                               "380 key-down Return\n381 key-up Return\n"
                               "390 alert-answer Cancel\n",
                               420, {{295, "plain"}, {340, "lit"}, {375, "reset"}, {410, "later"}});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("selected button pos: 568.000000 220.000000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Reset all progress?"), std::string::npos);
    EXPECT_NE(run.out.find("button activated"), std::string::npos);

    const SampleShot plain = shot("menu", "plain");
    const SampleShot lit = shot("menu", "lit");
    const SampleShot reset = shot("menu", "reset");
    const SampleShot later = shot("menu", "later");
    for (const SampleShot* s : {&plain, &lit, &reset, &later}) {
        ASSERT_TRUE(s->ok());
    }
    const Area lock = around(568, 120);
    EXPECT_GT(differing(plain, lit, lock), 500) << "the highlighted lock looks unlike the plain one";
    EXPECT_EQ(differing(lit, reset, lock), 0) << "still highlighted after Reset -> OK";
    EXPECT_EQ(differing(lit, later, lock), 0) << "still highlighted after the refused unlock";
    EXPECT_EQ(differing(plain, lit, around(568, 220)), 0) << "Shop gave the highlight away";
}

// In the shop Down and Right reach "Unlock Green", locked; Return buys it with the 10 coins seeded,
// so it shows its character selected, highlighted; Left moves the highlight away.
TEST_F(KxplayerHighlight, UnlockGreenLooksHighlightedLockedAndBought) {
    seedCoins(10);
    const PlayerRun run = play("shop",
                               "300 key-down Up\n301 key-up Up\n"
                               "305 key-down Down\n306 key-up Down\n"
                               "310 key-down Return\n311 key-up Return\n"
                               "330 key-down Down\n331 key-up Down\n"
                               "335 key-down Right\n336 key-up Right\n"
                               "410 key-down Return\n411 key-up Return\n"
                               "450 key-down Left\n451 key-up Left\n",
                               480, {{325, "plain"}, {400, "lit"}, {440, "bought"}, {470, "away"}});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("Screen On Enter: Shop"), std::string::npos) << run.out;

    const SampleShot plain = shot("shop", "plain");
    const SampleShot lit = shot("shop", "lit");
    const SampleShot bought = shot("shop", "bought");
    const SampleShot away = shot("shop", "away");
    for (const SampleShot* s : {&plain, &lit, &bought, &away}) {
        ASSERT_TRUE(s->ok());
    }
    const Area green = around(1000, 200);
    EXPECT_GT(differing(plain, lit, green), 500) << "locked and highlighted";
    EXPECT_GT(differing(bought, away, green), 500) << "bought: the highlight shows under its icon";
}

} // namespace
