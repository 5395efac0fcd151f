// Progress whose names hold the stored texts' separators survives a restart of the real player: a
// variant of the sample whose world's key is "Meadow: Run" and whose menu lock is named "GATE;NIGHT".
// The menu shows the world's best distance right of its lock; the game-over screen's unlocker opens the
// gate. Each run ends by quitting, which saves; the next run starts with the same folders. The window
// is 1136 x 640 pixels, one pixel per design point; pixels are counted from the top left.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/store/SGUserDefaultStore.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPScoreStore.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/SampleVariant.h"
#include "tests/app/SampleWorldLock.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleGame.h"

namespace {

using kxsample::Builder;
using kxtest::differingPixels;
using kxtest::PlayerRun;
using kxtest::runPlayer;
using kxtest::SampleShot;
using Lock = kxtest::SampleWorldLock;

const char kWorld[] = "Meadow: Run";
const char kGate[] = "GATE;NIGHT";

// The menu's best-distance label, right of the lock, in screenshot pixels.
struct Area {
    int x0, y0, x1, y1;
};
const Area kBestLabel{770, 495, 930, 545};

class KxplayerProgressNames : public kxtest::SamplePlayerTest {
protected:
    // The variant, written under the folder "names" with the sample's resource files.
    std::string writeGame() {
        return kxtest::writeSampleVariant(dir.file("names"), [](std::vector<std::shared_ptr<KXModel>>& models) {
            Builder::set(kxsample::builtModel("KXModelScreenScene", "World1"), "Key", kWorld);
            const kxsample::Model menu = kxsample::builtModel("KXModelScreen", "Menu");
            const kxsample::Model lock = Builder::childNamed(menu, "World Lock");
            lock->setName(kGate);
            // Opening the lock leaves the player on the menu.
            Builder::set(lock, "Auto Follow", "0");

            Builder b;
            const kxsample::Model best = b.place(menu, "KXModelObjectLabel", "Meadow Best", 850, 120, 20);
            Builder::set(best, "Font", std::to_string(kxsample::builtModel("KXModelFont", "Font")->id()));
            Builder::set(best, "Action", "kScoreVector");
            Builder::set(best, "Score Type", "kScoreDistance");
            Builder::set(best, "World", kWorld);
            Builder::set(best, "Amount", "kScoreBest");
            Builder::set(best, "Text", "0");
            models.push_back(best);

            const kxsample::Model over = kxsample::builtModel("KXModelScreen", "GameOver");
            const kxsample::Model unlocker = b.place(over, "KXModelObjectUnlocker", "Gate Unlocker", 0, 0);
            Builder::set(unlocker, "Unlock Type", "kButtonUnlock");
            Builder::set(unlocker, "Object", kGate);
            models.push_back(unlocker);
            return true;
        });
    }

    // A run of the script with screenshots {frame, file}.
    PlayerRun play(const std::string& game, const std::string& script, int frames,
                   const std::vector<std::pair<int, std::string>>& shots) {
        dir.write("script.txt", script);
        std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(frames), "--input",
                                              dir.file("script.txt")};
        for (const auto& [frame, file] : shots) {
            arguments.push_back("--screenshot");
            arguments.push_back(std::to_string(frame) + ":" + dir.file(file));
        }
        arguments.push_back(game);
        return runPlayer(dir, dir.path(), arguments);
    }

    SampleShot shot(const std::string& file) { return SampleShot(dir.file(file)); }

    // The stored progress read by the player's own stores.
    static void readStored() {
        const sg::SGUserDefaultStore store = progress();
        KXPScoreStore::deserialize(text(store, "QV_Version"), text(store, "KXP_Scores"), true);
        KXLockStates::deserialize(text(store, "KXP_LockStates"));
    }

    static int differing(const SampleShot& a, const SampleShot& b, const Area& area) {
        return differingPixels(a, b, area.x0, area.y0, area.x1, area.y1);
    }
};

// Play, die with no input; the game-over screen opens the gate, Menu goes back to the menu, which
// shows the best distance and the open gate. The player quits and starts again: the menu shows the
// same, and the stored progress still holds both.
TEST_F(KxplayerProgressNames, TheBestDistanceAndTheOpenGateSurviveARestart) {
    const std::string game = writeGame();
    const PlayerRun first = play(game,
                                 "300 touch-begin 1 568 320\n302 touch-end 1 568 320\n"
                                 "760 touch-begin 1 568 440\n762 touch-end 1 568 440\n",
                                 840, {{290, "before.png"}, {830, "after.png"}});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_TRUE(kxtest::linesInOrder(first.out, {"[KXPObjectEventObserver] Got Game OVER in observer",
                                                 "Screen On Enter: GameOver", "Screen On Enter: Menu"}))
        << first.out;

    readStored();
    ASSERT_EQ(KXPScoreStore::entries().count(kWorld), 1u) << text(progress(), "KXP_Scores");
    const float best = KXPScoreStore::entries().at(kWorld).distance.best;
    EXPECT_GT(best, 100.0f);
    ASSERT_EQ(KXLockStates::entries().count(kGate), 1u) << text(progress(), "KXP_LockStates");
    EXPECT_FALSE(KXLockStates::entries().at(kGate));

    const SampleShot before = shot("before.png");
    const SampleShot after = shot("after.png");
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_GT(differing(before, after, kBestLabel), 50) << "BEST 0 became the run's distance";
    EXPECT_GT(Lock::pixels(before, false), 300) << "the gate starts locked";
    EXPECT_GT(Lock::pixels(after, true), 300) << "the game-over screen opened it";

    const PlayerRun second = play(game, "", 300, {{290, "again.png"}});
    ASSERT_EQ(second.status, 0) << second.err;
    const SampleShot again = shot("again.png");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(differing(after, again, kBestLabel), 0) << "the restarted player shows the same best distance";
    EXPECT_GT(Lock::pixels(again, true), 300) << "and the open gate";

    readStored();
    ASSERT_EQ(KXPScoreStore::entries().count(kWorld), 1u) << text(progress(), "KXP_Scores");
    EXPECT_EQ(KXPScoreStore::entries().at(kWorld).distance.best, best);
    ASSERT_EQ(KXLockStates::entries().count(kGate), 1u) << text(progress(), "KXP_LockStates");
    EXPECT_FALSE(KXLockStates::entries().at(kGate));
}

// With 10 coins in the wallet, a tap on the gate pays its price of 5 and opens it. After a restart
// the gate shows open and the wallet holds the 5 coins left: nothing was paid for nothing.
TEST_F(KxplayerProgressNames, APaidGateStaysOpenWithItsCoinsSpentOnce) {
    const std::string game = writeGame();
    {
        KXPScoreStore::clear();
        KXPScoreStore::global().coins.add(10);
        sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
        store.setString("QV_Version", "1");
        store.setString("KXP_Scores", KXPScoreStore::serialize());
        ASSERT_TRUE(store.flush());
    }
    const PlayerRun first = play(game, "300 touch-begin 1 568 520\n302 touch-end 1 568 520\n", 340,
                                 {{290, "locked.png"}, {330, "paid.png"}});
    ASSERT_EQ(first.status, 0) << first.err;
    const SampleShot locked = shot("locked.png");
    const SampleShot paid = shot("paid.png");
    ASSERT_TRUE(locked.ok() && paid.ok());
    EXPECT_GT(Lock::pixels(locked, false), 300);
    EXPECT_GT(Lock::pixels(paid, true), 300);
    readStored();
    EXPECT_EQ(KXPScoreStore::entries().at("").coins.total, 5);

    const PlayerRun second = play(game, "", 300, {{290, "again.png"}});
    ASSERT_EQ(second.status, 0) << second.err;
    const SampleShot again = shot("again.png");
    ASSERT_TRUE(again.ok());
    EXPECT_GT(Lock::pixels(again, true), 300) << "the restarted player shows the gate open";
    readStored();
    EXPECT_EQ(KXPScoreStore::entries().at("").coins.total, 5);
    ASSERT_EQ(KXLockStates::entries().count(kGate), 1u) << text(progress(), "KXP_LockStates");
    EXPECT_FALSE(KXLockStates::entries().at(kGate));
}

} // namespace
