// A runner's lives in runs of the real player, on variants of the sample game written at test time
// whose runner has one or three lives, and on the sample with its three-lived green runner picked.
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
    // The sample with its runner's "Lives" set, under the folder as name; empty when the sample has
    // no runner's health to set.
    std::string withLives(const std::string& name, double lives)
    {
        return kxtest::writeSampleVariant(dir.file(name), [lives](Models& models) {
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

    PlayerRun play(const std::string& game, int frames)
    {
        dir.write("play.txt", kPlay);
        return runPlayer(dir, dir.path(),
                         {"--headless", "--size", "1136x640", "--frames", std::to_string(frames), "--input",
                          dir.file("play.txt"), game});
    }
};

// "Lives" 1: the first death ends the game. "Lives" 3: the first two deaths play the world again and
// the third ends it; no play comes after the game-over screen.
TEST_F(KxplayerLives, TheGameOverScreenComesWithTheDeathThatUsesTheLastLife)
{
    const struct {
        double lives;
        std::size_t deaths;
        int frames;
    } cases[] = {{1.0, 1, 600}, {3.0, 3, 1100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Lives " << c.lives);
        const std::string game = withLives("lives" + std::to_string(c.deaths), c.lives);
        ASSERT_FALSE(game.empty());
        const PlayerRun run = play(game, c.frames);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_NE(run.out.find("Screen On Enter: HUD"), std::string::npos) << "Play was pressed";
        const std::size_t over = run.out.find(kGameOver);
        ASSERT_NE(over, std::string::npos) << "the game ended\n" << run.out;
        EXPECT_EQ(kxtest::countOf(run.out.substr(0, over), kDeath), c.deaths) << run.out;
        EXPECT_EQ(kxtest::countOf(run.out.substr(over), kDeath), 0u) << "nothing played after the game over";
        EXPECT_EQ(kxtest::countOf(run.out, kGameOver), 1u);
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
