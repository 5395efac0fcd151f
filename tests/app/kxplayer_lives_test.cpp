// A runner's lives in runs of the real player, on variants of the sample game written at test time
// whose runner has three lives (with a closing HUD and a trip to the background), on the sample with
// its three-lived green runner picked, on a one-life variant with a spike where P is pressed as the
// game ends, on variants where a screen jump opens the game-over or the pause screen over the
// running world just before a spike, and on variants without a game-over screen whose HUD sells a
// shield for good.
// World1 left alone after Play ends every play with the runner
// in the first gap; a life left plays the world again at once, and only the death that uses the
// last life brings the game-over screen. The window is 1136 x 640 pixels, one pixel per design point;
// touches count from the top left.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
#include "engine/store/SGUserDefaultStore.h"
#include "player/progress/KXLockStates.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/SampleVariant.h"
#include "tools/sample_game/lib/SampleBuilder.h"

namespace {

using kxtest::PlayerRun;
using kxtest::runPlayer;
using Model = std::shared_ptr<KXModel>;
using Models = std::vector<Model>;

constexpr const char* kDeath = "deathAnimationDidEnd";
constexpr const char* kGameOver = "Screen On Enter: GameOver";

// Play on the menu; World1 starts about frame 314.
const std::string kPlay = "300 touch-begin 1 568 320\n302 touch-end 1 568 320\n";

class KxplayerLives : public kxtest::SamplePlayerTest {
protected:
    // The sample with its runner's "Lives" set, under the folder as name, and the HUD's "Close
    // Animation Frames" when given; empty when the sample has no runner's health to set.
    std::string withLives(const std::string& name, double lives, int hudCloseFrames = 0)
    {
        return kxtest::writeSampleVariant(dir.file(name), [lives, hudCloseFrames](Models& models) {
            if (hudCloseFrames > 0) {
                const Model hud = kxtest::findSampleModel(models, "KXModelScreen", "HUD");
                if (!hud) {
                    return false;
                }
                kxsample::Builder::set(hud, "Close Animation Frames", std::to_string(hudCloseFrames));
            }
            for (const Model& model : models) {
                if (std::string(model->className()) == "KXModelComponentHealth" && model->name() == "Runner Health") {
                    kxsample::Builder::set(model, "Lives", lives);
                    return true;
                }
            }
            ADD_FAILURE() << "the sample's runner has no health";
            return false;
        });
    }

    // With a screenshot at each of the frames `shots`, as shot(frame).
    PlayerRun play(const std::string& game, int frames, const std::string& more = "", const std::vector<int>& shots = {})
    {
        dir.write("play.txt", kPlay + more);
        std::vector<std::string> args = {"--headless", "--size", "1136x640", "--frames", std::to_string(frames),
                                         "--input", dir.file("play.txt")};
        for (int frame : shots) {
            args.insert(args.end(), {"--screenshot", std::to_string(frame) + ":" + shot(frame)});
        }
        args.push_back(game);
        return runPlayer(dir, dir.path(), args);
    }
    std::string shot(int frame) { return dir.file("shot" + std::to_string(frame) + ".png"); }
};

// "Lives" 3: the first two deaths play the world again and the third ends it; no play comes after
// the game-over screen. The HUD takes a second to close, so a used life waits that long for its
// restart, and the player leaves for the background in the middle of the first wait (the first
// death's wait runs from about frame 545), comes back and goes on with the pause screen's Back: the
// restart only comes later. (The first death of a single life ends the game in the spike and screen
// jump runs below.)
TEST_F(KxplayerLives, TheGameOverScreenComesWithTheDeathThatUsesTheLastLife)
{
    const std::string trip = "570 enter-background\n580 become-active\n590 touch-begin 1 568 260\n"
                             "592 touch-end 1 568 260\n";
    const struct {
        double lives;
        std::size_t deaths;
        int frames;
        int hudCloseFrames;
        std::string input;
    } cases[] = {{3.0, 3, 1300, 30, trip}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Lives " << c.lives);
        const std::string game = withLives("lives" + std::to_string(c.deaths), c.lives, c.hudCloseFrames);
        ASSERT_FALSE(game.empty());
        const PlayerRun run = play(game, c.frames, c.input);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_NE(run.out.find("Screen On Enter: HUD"), std::string::npos) << "Play was pressed";
        if (!c.input.empty()) {
            ASSERT_NE(run.out.find("Screen On Enter: Pause"), std::string::npos) << "the trip paused the game";
        }
        const std::size_t over = run.out.find(kGameOver);
        ASSERT_NE(over, std::string::npos) << "the game ended\n" << run.out;
        EXPECT_EQ(kxtest::countOf(run.out.substr(0, over), kDeath), c.deaths) << run.out;
        EXPECT_EQ(kxtest::countOf(run.out.substr(over), kDeath), 0u) << "nothing played after the game over";
        EXPECT_EQ(kxtest::countOf(run.out, kGameOver), 1u);
    }
}

// The runner game of the issue: one life, a spike in the start strip at x 900, the HUD's Pause
// bound to P (key 80), and the game-over screen by the HUD's observer "End". The variant "quick"
// ends the game at the death ("Game Over Delay" and "Camera Flash" 0) under a HUD with an
// 8-frame close; "slow" keeps a 1.2 s game-over delay under a HUD whose close takes 45 frames, longer.
std::string spikeGame(kxtest::TempDir& dir, bool quick)
{
    return kxtest::writeSampleVariant(dir.file(quick ? "spike-quick" : "spike-slow"), [quick](Models& models) {
        const Model hud = kxtest::findSampleModel(models, "KXModelScreen", "HUD");
        const Model runner = kxtest::findSampleModel(models, "KXModelAssetCharacter", "Runner");
        const Model health = kxtest::findSampleModel(models, "KXModelComponentHealth", "Runner Health");
        const Model start = kxtest::findSampleModel(models, "KXModelLevelSection", "Start");
        const Model enemy = kxtest::findSampleModel(models, "KXModelAssetObstacle", "Enemy");
        if (!hud || !runner || !health || !start || !enemy) {
            return false;
        }
        kxsample::Builder::set(health, "Lives", 1.0);
        kxsample::Builder::set(kxsample::Builder::childNamed(hud, "Pause"), "Keyboard Key", 80.0);
        kxsample::Builder::set(hud, "Close Animation Frames", quick ? "8" : "45");
        kxsample::Builder::set(runner, "Game Over Delay", quick ? 0.0 : 1.2);
        kxsample::Builder::set(runner, "Camera Flash", 0.0);
        kxsample::Builder b;
        // Standing on the floor, whose top is at y 96.
        const Model spike = b.place(start, "KXModelObjectAssetUnit", "Spike", 900, 118);
        kxsample::Builder::refer(spike, "Asset", enemy);
        kxsample::Builder::set(spike, "Object Type", "kEnemyObjectType");
        kxsample::Builder::set(spike, "Collision Type", "kCharacterCollision");
        models.push_back(spike);
        return true;
    });
}

// The runner game: a spike in the start strip at x 700 and the runner's `lives` lives. With a
// `warpTo` node, a screen jump "Warp" before the spike at x 600 (the world keeps running) whose port
// of World1's node leads to that interface node. Without `endScreen` the HUD's observer "End" watches
// nothing, so the game shows no game-over screen. The screen `purchaseOn` holds "Forever": one shield
// bought for good ("One Time Purchase" kForever), price 0, key B, at window (300, 160); the shield's
// id goes to `shieldId` when given.
struct RunnerGame {
    std::string name;
    double lives = 1.0;
    std::string warpTo;
    bool endScreen = true;
    // The screen that holds "Forever"; none when empty.
    std::string purchaseOn = std::string();
    // The HUD's "Close Animation Frames" when above 0: the jump's screen comes at the close's end.
    int hudCloseFrames = 0;
};

constexpr int kPurchaseX = 300;
constexpr int kPurchaseY = 160;

std::string runnerGame(kxtest::TempDir& dir, const RunnerGame& game, std::string* shieldId = nullptr)
{
    return kxtest::writeSampleVariant(dir.file(game.name), [&game, shieldId](Models& models) {
        const Model health = kxtest::findSampleModel(models, "KXModelComponentHealth", "Runner Health");
        const Model start = kxtest::findSampleModel(models, "KXModelLevelSection", "Start");
        const Model enemy = kxtest::findSampleModel(models, "KXModelAssetObstacle", "Enemy");
        const Model end = kxtest::findSampleModel(models, "KXModelObjectEventObserver", "End", "HUD");
        if (!health || !start || !enemy || !end) {
            return false;
        }
        kxsample::Builder::set(health, "Lives", game.lives);
        if (!game.endScreen) {
            kxsample::Builder::set(end, "Event Type", "kNone");
        }
        kxsample::Builder b;
        const Model spike = b.place(start, "KXModelObjectAssetUnit", "Spike", 700, 118);
        kxsample::Builder::refer(spike, "Asset", enemy);
        kxsample::Builder::set(spike, "Object Type", "kEnemyObjectType");
        kxsample::Builder::set(spike, "Collision Type", "kCharacterCollision");
        models.push_back(spike);
        if (!game.warpTo.empty()) {
            const Model world = kxtest::findSampleModel(models, "KXNodeScene", "World1");
            const Model node = kxtest::findSampleModel(models, "KXNodeUI", game.warpTo);
            if (!world || !node) {
                return false;
            }
            models.push_back(b.place(start, "KXModelObjectScreenJump", "Warp", 600, 126));
            kxsample::Builder::port(world, "Warp", node);
        }
        if (game.hudCloseFrames > 0) {
            const Model hud = kxtest::findSampleModel(models, "KXModelScreen", "HUD");
            if (!hud) {
                return false;
            }
            kxsample::Builder::set(hud, "Close Animation Frames", std::to_string(game.hudCloseFrames));
        }
        if (!game.purchaseOn.empty()) {
            const Model screen = kxtest::findSampleModel(models, "KXModelScreen", game.purchaseOn);
            const Model shield = kxtest::findSampleModel(models, "KXModelAssetPowerup", "Shield");
            const Model image = kxtest::findSampleModel(models, "KXModelSpriteContainer", "Button Blue");
            if (!screen || !shield || !image) {
                return false;
            }
            const Model forever =
                b.powerupPurchase(screen, "Forever", kPurchaseX, 640 - kPurchaseY, shield, 0.0, "kForever");
            kxsample::Builder::refer(forever, "Image", image);
            kxsample::Builder::set(forever, "Keyboard Key", static_cast<double>('B'));
            models.push_back(forever);
            if (shieldId != nullptr) {
                *shieldId = std::to_string(shield->id());
            }
        }
        return true;
    });
}

// P at both ends of the window in which the pause waits on the HUD's close while the runner hits
// the spike and the game ends: in this game P from 428 to 440 in the quick variant and from 422 to
// 440 in the slow one (an earlier P pauses before the game is over; a later one finds the HUD's
// buttons off after the death; the restart tests take every frame between). The game-over screen
// comes, once, and the observer's request stops with it. The old player stayed on the closed HUD
// for good, asking for the game-over screen on every frame.
TEST_F(KxplayerLives, APauseWaitingOnTheHudsCloseWhenTheGameEndsLeadsToTheGameOverScreen)
{
    const struct {
        bool quick;
        int closeFrames;
        std::vector<int> pressed;
    } cases[] = {{true, 8, {428, 440}}, {false, 45, {422, 440}}};
    for (const auto& c : cases) {
        const std::string game = spikeGame(dir, c.quick);
        ASSERT_FALSE(game.empty());
        for (int frame : c.pressed) {
            SCOPED_TRACE(testing::Message() << (c.quick ? "no game-over delay" : "a long HUD close") << ", P at "
                                            << frame);
            const PlayerRun run = play(game, 600,
                                       std::to_string(frame) + " key-down P\n" + std::to_string(frame + 2) +
                                           " key-up P\n");
            ASSERT_EQ(run.status, 0) << run.err;
            ASSERT_NE(run.out.find("Screen On Enter: HUD"), std::string::npos) << "Play was pressed";
            EXPECT_EQ(kxtest::countOf(run.out, kDeath), 1u) << "the spike killed the runner";
            EXPECT_EQ(kxtest::countOf(run.out, kGameOver), 1u) << run.out;
            EXPECT_EQ(kxtest::countOf(run.out, "Screen On Enter: Pause"), 0u);
            EXPECT_LE(kxtest::countOf(run.out, "Got Game OVER in observer"),
                      static_cast<std::size_t>(2 * c.closeFrames + 2));
        }
    }
}

// The screens entered and the deaths, in the order the log shows them from the first HUD on: the
// screen's name for each "Screen On Enter", "+" for each death.
std::string screensAndDeaths(const std::string& out)
{
    const std::string enter = "Screen On Enter: ";
    std::string sequence;
    std::size_t at = out.find(enter + "HUD");
    while (at != std::string::npos) {
        const std::size_t death = out.find(kDeath, at);
        const std::size_t screen = out.find(enter, at);
        if (death != std::string::npos && (screen == std::string::npos || death < screen)) {
            sequence += sequence.empty() ? "+" : " +";
            at = death + 1;
            continue;
        }
        if (screen == std::string::npos) {
            break;
        }
        const std::size_t name = screen + enter.size();
        sequence += (sequence.empty() ? "" : " ") + out.substr(name, out.find('\n', name) - name);
        at = name;
    }
    return sequence;
}

// The two screen-jump games. The jump at x 600 opens its screen over the running world and
// the runner dies under it at the spike (about frames 375 and 392 of each play). One life, the jump
// to the game-over screen: the screen takes its buttons and keys again as the game ends (about frame
// 452); Escape plays the world again, and after the next end Menu leads to the menu. Three lives,
// the jump to the pause screen: the first two deaths play the world again with the HUD; after the
// third (the end about frame 770), the pause screen's Back leads to one game-over screen, whose
// Restart plays again. The old player left either screen greyed out for good. One life, the jump to
// the pause screen, no game-over screen: after the end, the pause screen's Back leads to the HUD,
// where Escape plays again; the old player took it there as the HUD's own back, which led nowhere.
TEST_F(KxplayerLives, ARunEndingUnderAScreenOpenedOverItLeavesAWayOn)
{
    const struct {
        std::string target;
        double lives;
        bool endScreen;
        int frames;
        std::string input;
        std::string screens;
    } cases[] = {
        {"GameOver", 1.0, true, 760, "500 key-down Escape\n502 key-up Escape\n700 touch-begin 1 568 440\n702 touch-end 1 568 440\n",
         "HUD GameOver + HUD GameOver + Menu"},
        {"Pause", 3.0, true, 880, "800 touch-begin 1 568 260\n802 touch-end 1 568 260\n850 touch-begin 1 568 340\n852 touch-end 1 568 340\n",
         "HUD Pause + HUD Pause + HUD Pause + HUD GameOver HUD"},
        {"Pause", 1.0, false, 540, "480 touch-begin 1 568 260\n482 touch-end 1 568 260\n500 key-down Escape\n502 key-up Escape\n",
         "HUD Pause + HUD HUD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "the jump to " << c.target << ", Lives " << c.lives
                                        << (c.endScreen ? "" : ", no game-over screen"));
        const std::string game =
            runnerGame(dir, {"warp-" + c.target + std::to_string(c.frames), c.lives, c.target, c.endScreen});
        ASSERT_FALSE(game.empty());
        const PlayerRun run = play(game, c.frames, c.input);
        ASSERT_EQ(run.status, 0) << run.err;
        // Up to the way out at the end of the frames, which passes through the background (and so
        // pauses a running world).
        const std::string played = run.out.substr(0, run.out.rfind("UIApplicationWillResignActiveNotification"));
        EXPECT_EQ(screensAndDeaths(played), c.screens) << run.out;
    }
}

// The purchase game: no game-over screen, and "Forever" on the HUD, bought by B at frame
// 330. After the end, under the HUD kept from the last play, a press on the purchase buys nothing
// and Escape plays again: B after the one death of a single life (the end about frame 478), a tap on
// its place after the third death of three lives (the end about frame 797). The saved inventory
// holds one shield and the lock state says bought. The old player showed the button again at the
// end, and the press bought one more.
TEST_F(KxplayerLives, APurchaseBoughtForGoodStaysBoughtAfterTheEnd)
{
    const std::string tapPurchase = std::to_string(kPurchaseX) + " " + std::to_string(kPurchaseY);
    const struct {
        double lives;
        int frames;
        std::string press;
        std::string screens;
    } cases[] = {
        {1.0, 550, "500 key-down B\n502 key-up B\n520 key-down Escape\n522 key-up Escape\n", "HUD + HUD"},
        {3.0, 890,
         "840 touch-begin 1 " + tapPurchase + "\n842 touch-end 1 " + tapPurchase +
             "\n860 key-down Escape\n862 key-up Escape\n",
         "HUD + HUD + HUD + HUD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Lives " << c.lives);
        std::string shieldId;
        const std::string game =
            runnerGame(dir, {"forever" + std::to_string(c.frames), c.lives, "", false, "HUD"}, &shieldId);
        ASSERT_FALSE(game.empty());
        const std::string config = dir.file("config");
        std::filesystem::remove_all(config);
        const PlayerRun run = play(game, c.frames, "330 key-down B\n332 key-up B\n" + c.press);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string played = run.out.substr(0, run.out.rfind("UIApplicationWillResignActiveNotification"));
        EXPECT_EQ(screensAndDeaths(played), c.screens) << run.out;
        const sg::SGUserDefaultStore store = progress();
        KXLockStates::deserialize(text(store, "KXP_LockStates"));
        ASSERT_EQ(KXLockStates::entries().count("Forever"), 1u) << text(store, "KXP_LockStates");
        EXPECT_FALSE(KXLockStates::entries().at("Forever")) << "bought";
        KXLockStates::clear();
        std::string shields = "(none)";
        for (int i = 0; i < 8; ++i) {
            const std::string item = text(store, "KXP_Inventory_" + std::to_string(i));
            if (item.rfind(shieldId + ":", 0) == 0) {
                shields = item;
            }
        }
        EXPECT_EQ(shields, shieldId + ":1") << run.out;
    }
}

// The games of a screen that comes during the countdown: one life, the jump to the game-over
// or the pause screen, whose switch waits for the HUD's close of 50 frames of 1/30, and "Forever" on
// the pause screen. The runner dies at the spike (the countdown from about frame 416) and the screen
// comes 42 frames into the countdown: drawn first at frame 458, held; the end at 477, from which its
// buttons show their own look. On each of its first six frames the player presses and releases in
// that frame: Retry and Escape on the game-over screen; B, Escape and Back on the pause screen.
// Nothing acts before the end: the screen stays, no run starts again and nothing is bought. The game
// ends under the screen, whose Menu, or Back to the HUD, then acts; the HUD's observer leads on to
// the game-over screen after the HUD's close. The old player drew the screen unheld and took the
// presses of its next frame: Retry started a run that never ended, B bought the shield, Escape and
// Back left the pause screen.
TEST_F(KxplayerLives, AScreenThatComesDuringTheCountdownTakesNoPressBeforeTheEnd)
{
    const auto eachFrame = [](const std::string& presses) {
        std::string script;
        for (int frame = 458; frame < 464; ++frame) {
            std::size_t at = 0;
            for (std::size_t end; (end = presses.find('\n', at)) != std::string::npos; at = end + 1) {
                script += std::to_string(frame) + " " + presses.substr(at, end - at) + "\n";
            }
        }
        return script;
    };
    const struct {
        std::string target;
        std::string presses;
        std::string afterTheEnd;
        int frames;
        std::string screens;
        // Where the screen's way on stands (Retry, Back): a green button.
        int wayOnY;
    } cases[] = {
        {"GameOver", "touch-begin 1 568 340\ntouch-end 1 568 340\nkey-down Escape\nkey-up Escape\n",
         "500 touch-begin 1 568 440\n502 touch-end 1 568 440\n", 540, "HUD + GameOver Menu", 340},
        {"Pause", "key-down B\nkey-up B\nkey-down Escape\nkey-up Escape\ntouch-begin 1 568 260\ntouch-end 1 568 260\n",
         "500 touch-begin 1 568 260\n502 touch-end 1 568 260\n", 640, "HUD + Pause HUD GameOver", 260},
    };
    // The green button's own look, and its darker one while it takes no press.
    const kxtest::Rgb green{62, 171, 82};
    const kxtest::Rgb held{17, 42, 22};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "the jump to " << c.target);
        std::string shieldId;
        const std::string game =
            runnerGame(dir, {"late-" + c.target, 1.0, c.target, true, "Pause", 50}, &shieldId);
        ASSERT_FALSE(game.empty());
        std::filesystem::remove_all(dir.file("config"));
        const PlayerRun run = play(game, c.frames, eachFrame(c.presses) + c.afterTheEnd, {458, 470, 495});
        ASSERT_EQ(run.status, 0) << run.err;
        for (int frame : {458, 470, 495}) {
            const kxtest::SampleShot shown(shot(frame));
            ASSERT_TRUE(shown.ok()) << frame;
            EXPECT_TRUE(kxtest::near(shown.at(568, c.wayOnY), frame < 477 ? held : green, 6))
                << "frame " << frame << (frame < 477 ? ": the screen held" : ": the screen's own after the end");
        }
        const std::string played = run.out.substr(0, run.out.rfind("UIApplicationWillResignActiveNotification"));
        EXPECT_EQ(screensAndDeaths(played), c.screens) << run.out;
        const sg::SGUserDefaultStore store = progress();
        for (int i = 0; i < 8; ++i) {
            const std::string item = text(store, "KXP_Inventory_" + std::to_string(i));
            EXPECT_TRUE(item.rfind(shieldId + ":", 0) != 0 || item == shieldId + ":0") << "bought: " << item;
        }
        KXLockStates::deserialize(text(store, "KXP_LockStates"));
        EXPECT_TRUE(KXLockStates::entries().count("Forever") == 0 || KXLockStates::entries().at("Forever"))
            << text(store, "KXP_LockStates");
        KXLockStates::clear();
    }
}

// Keys held across the end, in one run per screen they come up on: the screen that came during
// the countdown in the games above (drawn first at frame 458, the end at 477), and the HUD alone in
// the game whose HUD sells "Forever" and shows no game-over screen (the countdown from about frame
// 416, the end about 478). The back keys (Escape, Backspace, a controller's B, engine code 97), an
// arrow, Return and a controller's A go down while the controls are off and come up after the end.
// Their releases act nowhere: nothing goes back (the screen still shows its way on at frame 510,
// taking presses) and no highlight moves, so Return pressed after the end presses nothing: neither
// Menu nor the purchase. Escape pressed again after the end restarts the run, once. The old player
// took each back key's release as a back press and restarted the run at once, and each arrow's
// release as a move: Right onto Menu, Up or Left onto the purchase, which the Return then opened
// or bought.
TEST_F(KxplayerLives, AKeyPressedWhileTheControlsAreOffActsNowhereAtItsRelease)
{
    struct Hold {
        std::string key;
        int down;
        int up;
    };
    const struct {
        RunnerGame game;
        std::vector<Hold> holds;
        std::string screens;
        // Where the screen's way on stands (a green button); 0 for the HUD, which shows none.
        int wayOnY;
    } cases[] = {
        {{"held-GameOver", 1.0, "GameOver", true, "Pause", 50},
         {{"Escape", 465, 490}, {"Backspace", 476, 478}, {"97", 460, 500}, {"Right", 466, 491}, {"Return", 467, 492},
          {"96", 468, 493}},
         "HUD + GameOver HUD", 340},
        {{"held-Pause", 1.0, "Pause", true, "Pause", 50},
         {{"Escape", 465, 490}, {"97", 476, 478}, {"Up", 466, 491}},
         "HUD + Pause HUD", 260},
        {{"held-HUD", 1.0, "", false, "HUD"}, {{"Left", 440, 490}}, "HUD + HUD", 0},
    };
    const kxtest::Rgb green{62, 171, 82};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.game.name);
        std::string shieldId;
        const std::string game = runnerGame(dir, c.game, &shieldId);
        ASSERT_FALSE(game.empty());
        std::filesystem::remove_all(dir.file("config"));
        std::string presses;
        for (const Hold& hold : c.holds) {
            presses += std::to_string(hold.down) + " key-down " + hold.key + "\n" + std::to_string(hold.up) +
                       " key-up " + hold.key + "\n";
        }
        presses += "505 key-down Return\n507 key-up Return\n520 key-down Escape\n522 key-up Escape\n";
        const PlayerRun run = play(game, 560, presses, {510});
        ASSERT_EQ(run.status, 0) << run.err;
        if (c.wayOnY != 0) {
            const kxtest::SampleShot shown(shot(510));
            ASSERT_TRUE(shown.ok());
            EXPECT_TRUE(kxtest::near(shown.at(568, c.wayOnY), green, 6)) << "the screen's way on still shows";
        }
        const std::string played = run.out.substr(0, run.out.rfind("UIApplicationWillResignActiveNotification"));
        EXPECT_EQ(screensAndDeaths(played), c.screens) << run.out;
        EXPECT_EQ(played.find("hlight button:"), std::string::npos) << "an arrow moved the highlight\n" << run.out;
        const std::size_t back = played.find("key Back CLCIKED");
        ASSERT_NE(back, std::string::npos) << "the press after the end went back";
        EXPECT_EQ(kxtest::countOf(played, "key Back CLCIKED"), 1u);
        EXPECT_NE(played.find("character created", back), std::string::npos) << "the run started again";
        const sg::SGUserDefaultStore store = progress();
        for (int i = 0; i < 8; ++i) {
            const std::string item = text(store, "KXP_Inventory_" + std::to_string(i));
            EXPECT_TRUE(item.rfind(shieldId + ":", 0) != 0 || item == shieldId + ":0") << "bought: " << item;
        }
    }
}

// The sample's green runner, which only the shop picks, has three lives of its own: picked (as
// the stored progress says), it dies three times before the game is over.
TEST_F(KxplayerLives, TheSamplesGreenRunnerHasThreeLives)
{
    {
        sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
        store.setString("QV_Version", "1");
        store.setInteger("KXP_selectedCharacter", 1);
        ASSERT_TRUE(store.flush());
    }
    const PlayerRun run = play(kxtest::sampleGameFolder(), 1800);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t over = run.out.find(kGameOver);
    ASSERT_NE(over, std::string::npos) << "the game ended\n" << run.out;
    EXPECT_EQ(kxtest::countOf(run.out.substr(0, over), kDeath), 3u) << run.out;
}

} // namespace
