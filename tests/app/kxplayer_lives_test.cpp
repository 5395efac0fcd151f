// A runner's lives in runs of the real player, on variants of the sample game written at test time
// whose runner has one or three lives (the latter with a closing HUD and a trip to the background),
// on the sample with its three-lived green runner picked, and on a one-life variant with a spike
// where P is pressed as the game ends.
// World1 left alone after Play ends every play with the runner
// in the first gap; a life left plays the world again at once, and only the death that uses the
// last life brings the game-over screen. The window is 1136 x 640 pixels, one pixel per design point;
// touches count from the top left.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
#include "engine/platform/SGUserDefaultStore.h"
#include "tests/app/PlayerRun.h"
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

    PlayerRun play(const std::string& game, int frames, const std::string& more = "")
    {
        dir.write("play.txt", kPlay + more);
        return runPlayer(dir, dir.path(),
                         {"--headless", "--size", "1136x640", "--frames", std::to_string(frames), "--input",
                          dir.file("play.txt"), game});
    }
};

// "Lives" 1: the first death ends the game. "Lives" 3: the first two deaths play the world again and
// the third ends it; no play comes after the game-over screen. In the run with three lives the HUD
// takes a second to close, so a used life waits that long for its restart, and the player leaves for
// the background in the middle of the first wait (the first death's wait runs from about frame 545),
// comes back and goes on with the pause screen's Back: the restart only comes later.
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
    } cases[] = {{1.0, 1, 600, 0, ""}, {3.0, 3, 1300, 30, trip}};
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

// P at frames across the window in which the pause waits on the HUD's close while the runner hits
// the spike and the game ends: in this game P from 428 to 440 in the quick variant and from 422 to
// 440 in the slow one (an earlier P pauses before the game is over; a later one finds the HUD's
// buttons off after the death). The game-over screen comes, once, and the observer's request stops
// with it. The old player stayed on the closed HUD for good, asking for the game-over screen on
// every frame.
TEST_F(KxplayerLives, APauseWaitingOnTheHudsCloseWhenTheGameEndsLeadsToTheGameOverScreen)
{
    const struct {
        bool quick;
        int closeFrames;
        std::vector<int> pressed;
    } cases[] = {{true, 8, {428, 434, 440}}, {false, 45, {422, 431, 440}}};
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
