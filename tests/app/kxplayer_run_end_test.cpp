// Runs of the sample game left alone until they end, in the real player: none goes on with its
// runner out of view. World1 with one jump stalls the runner against a raised ledge while the field
// scrolls on, and the runner left behind the view ends the run; World2's runner steered off the end
// of its floor falls and ends it; the arena's walker kills the standing runner and the arena ends.
// Each ends on the game-over screen. Touches are in pixels from the top left.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/PlayerRun.h"
#include "tests/app/SamplePlayerTest.h"

namespace {

using kxtest::PlayerRun;
using kxtest::runPlayer;
using kxtest::sampleGameFolder;
using kxtest::storedBestDistance;

constexpr const char* kGameOver = "Screen On Enter: GameOver";

// A touch of one frame at (x, y) from the given frame on.
std::string tap(int frame, int x, int y)
{
    const std::string at = " 1 " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return std::to_string(frame) + " touch-begin" + at + std::to_string(frame + 2) + " touch-end" + at;
}

class KxplayerRunEnd : public kxtest::SamplePlayerTest {
protected:
    PlayerRun play(const std::string& size, const std::string& script, int frames)
    {
        dir.write("play.txt", script);
        return runPlayer(dir, dir.path(),
                         {"--headless", "--size", size, "--frames", std::to_string(frames), "--input",
                          dir.file("play.txt"), "--screenshot", std::to_string(frames) + ":end.png",
                          sampleGameFolder()});
    }
};

// Play (the middle of the window at every shape) at frame 300, the run starts about frame 314; the
// jump at frame 436 clears the first gap, and the runner stalls against a raised ledge at distance
// about 3108 while the field scrolls on (a fall into the gap would end it at 1369).
TEST_F(KxplayerRunEnd, WorldOnesRunnerLeftBehindTheViewEndsTheRunAtEveryShape)
{
    for (const auto& [w, h] : {std::make_pair(1136, 640), std::make_pair(800, 800)}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(size);
        std::filesystem::remove_all(dir.file("config"));
        const PlayerRun run = play(size, tap(300, w / 2, h / 2) + "436 key-down Space\n444 key-up Space\n", 1100);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_NE(run.out.find("Screen On Enter: HUD"), std::string::npos) << "Play was pressed";
        EXPECT_NE(run.out.find(kGameOver), std::string::npos) << "the stalled run ended";
        const std::string best = storedBestDistance(stored("KXP_Scores"), "World1");
        ASSERT_FALSE(best.empty()) << stored("KXP_Scores");
        EXPECT_NEAR(std::stod(best), 3108.0, 50.0) << "ended at the ledge it stalled against";
    }
}

// The menu's "World2" (936, 320) and "Arena" (200, 420) buttons at the design's size.
TEST_F(KxplayerRunEnd, WorldTwosFallAndTheArenasKillEndOnTheGameOverScreen)
{
    struct Case {
        const char* name;
        std::string script;
    };
    const std::vector<Case> cases = {
        {"World2 steered right off its floor",
         tap(300, 936, 320) + "380 touch-begin 2 200 440\n381 touch-move 2 230 440\n382 touch-move 2 260 440\n"
                              "900 touch-end 2 260 440\n"},
        {"the arena left alone", tap(300, 200, 420)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayerRun run = play("1136x640", c.script, 1000);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("deathAnimationDidEnd"), std::string::npos) << "the runner died";
        EXPECT_NE(run.out.find(kGameOver), std::string::npos) << "and the run ended";
    }
}

} // namespace
