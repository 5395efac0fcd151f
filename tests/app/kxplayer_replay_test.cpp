// Every play starts the same, in runs of the real player on variants of the sample game written at
// test time: a jump tapped within one frame never locks the single jump nor gives a second one, a
// jump held by several keys, controller buttons and fingers lasts until the last lets go, a
// joystick of absurd sensitivity never drags the runner out of the world, a world restarted by a
// "Back To World" button of its game-over screen runs and ends again, and a world that never
// scrolls stands still from its first play on, as after a retry or a replay. The window is
// 1136 x 640 pixels, one pixel per design point; touches and screenshot pixels count from the top
// left.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/SampleVariant.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleGame.h"

namespace {

using kxtest::countOf;
using kxtest::findSampleModel;
using kxtest::PlayerRun;
using kxtest::runPlayer;
using Model = std::shared_ptr<KXModel>;
using Models = std::vector<Model>;
using Screenshot = kxtest::SampleShot;

const kxtest::Rgb kRunner{40, 90, 220};

// Play on the menu; World1 starts about frame 314.
const std::string kPlay = "300 touch-begin 1 568 320\n302 touch-end 1 568 320\n";

// A touch of two frames at (x, y).
std::string touch(int frame, int x, int y)
{
    const std::string at = " 7 " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return std::to_string(frame) + " touch-begin" + at + std::to_string(frame + 2) + " touch-end" + at;
}

class KxplayerReplay : public kxtest::SamplePlayerTest {
protected:
    // The written sample after change, under the folder as name; empty when change fails.
    std::string writeGame(const std::string& name, const std::function<bool(const Models&)>& change)
    {
        return kxtest::writeSampleVariant(dir.file(name), [&change](Models& models) { return change(models); });
    }

    // The sample with World1 at game speed 0: its runner stands on the start section's floor. A
    // runner kept in place has no move speed either: an arrow does not send it sliding out of view
    // over the floor, which holds nothing back.
    std::string stillWorld(const std::string& name, bool keptInPlace = false)
    {
        return writeGame(name, [keptInPlace](const Models& models) {
            const Model world = findSampleModel(models, "KXModelScreenScene", "World1");
            const Model gameplay =
                findSampleModel(models, "KXModelComponentCharacterGameplaySettings", "Runner Gameplay");
            if (!world || !gameplay) {
                return false;
            }
            kxsample::Builder::set(world, "Game Speed Min", 0.0);
            kxsample::Builder::set(world, "Game Speed Max", 0.0);
            if (keptInPlace) {
                kxsample::Builder::setPoint(gameplay, "Max Speed", 0.0, 0.0);
            }
            return true;
        });
    }

    // Plays the script to the last shot; the shots of the frames are written as name-frame.png.
    PlayerRun play(const std::string& game, const std::string& name, const std::string& script,
                   const std::vector<int>& shots, int frames = 0)
    {
        dir.write(name + ".txt", script);
        std::vector<std::string> arguments = {"--headless", "--frames",
                                              std::to_string(frames > 0 ? frames : shots.back() + 1), "--input",
                                              dir.file(name + ".txt")};
        for (const int frame : shots) {
            arguments.push_back("--screenshot");
            arguments.push_back(std::to_string(frame) + ":" + shotPath(name, frame));
        }
        arguments.push_back(game);
        return runPlayer(dir, dir.path(), arguments);
    }

    std::string shotPath(const std::string& name, int frame) const
    {
        return dir.file(name + "-" + std::to_string(frame) + ".png");
    }

    // The runner's box in a shot of the run, left of the HUD's buttons; empty when it does not show.
    kxtest::Box runner(const std::string& name, int frame) const
    {
        const Screenshot shot(shotPath(name, frame));
        if (!shot.ok()) {
            ADD_FAILURE() << name << ": no screenshot of frame " << frame;
            return kxtest::Box();
        }
        return kxtest::boxOf(shot, kRunner, 0, 0, 880, 640, 10);
    }

    // How far the runner's top came above its top at the first frame, over the frames from..to.
    int highestRise(const std::string& name, int from, int to, int step = 4) const
    {
        const kxtest::Box resting = runner(name, from);
        if (resting.empty()) {
            ADD_FAILURE() << name << ": no runner at frame " << from;
            return 0;
        }
        int top = resting.y0;
        for (int frame = from; frame <= to; frame += step) {
            const kxtest::Box box = runner(name, frame);
            if (!box.empty()) {
                top = std::min(top, box.y0);
            }
        }
        return resting.y0 - top;
    }

    static std::vector<int> range(int from, int to, int step = 4)
    {
        std::vector<int> frames;
        for (int frame = from; frame <= to; frame += step) {
            frames.push_back(frame);
        }
        return frames;
    }
};

// On a runner with one jump ("Jump Counter" 1) in a world that never scrolls, a press and release
// within frame 400 (a finger on Jump, Space, or the first arrow of the run, whose highlight lands on
// Jump and moves on to Hop in the same frame) hops as a press of one frame does, and a second tap in
// the air at frame 415 is refused; Space held at frames 500 to 520 then jumps its full height, and so
// does a finger on Jump at 600 to 620. At 700 to 730 each run holds the jump once more, with a
// controller's A alone or with several holders, each jump lasting until its last holder lets go: a
// finger with A tapped, A with X tapped, Return and A each let go first, all as high as A alone.
TEST_F(KxplayerReplay, AJumpTappedWithinOneFrameHopsAndLeavesTheNextJump)
{
    const std::string game = stillWorld("single-jump", true);
    ASSERT_FALSE(game.empty());
    const std::string later = "500 key-down Space\n520 key-up Space\n"
                              "600 touch-begin 6 996 560\n620 touch-end 6 996 560\n";
    std::vector<int> shots = range(396, 440);
    for (const int frame : range(496, 560)) {
        shots.push_back(frame);
    }
    for (const int frame : range(596, 660)) {
        shots.push_back(frame);
    }
    for (const int frame : range(696, 760)) {
        shots.push_back(frame);
    }

    const PlayerRun reference = play(game, "one-frame",
                                     kPlay + "400 key-down Space\n401 key-up Space\n" + later +
                                         "700 key-down 96\n730 key-up 96\n",
                                     shots);
    ASSERT_EQ(reference.status, 0) << reference.err;
    const int hop = highestRise("one-frame", 396, 440);
    const int jump = highestRise("one-frame", 496, 560);
    ASSERT_GT(hop, 5) << "a press of one frame hops";
    ASSERT_GT(jump, hop + 40) << "a held press jumps higher";
    EXPECT_NEAR(highestRise("one-frame", 596, 660), jump, 2);
    const int heldA = highestRise("one-frame", 696, 760);
    ASSERT_GT(heldA, hop + 40) << "A held jumps higher than a hop";

    const struct {
        const char* name;
        std::string tap;
        std::string held;
    } cases[] = {
        {"finger", "400 touch-begin 5 1036 530\n400 touch-end 5 1036 530\n",
         "700 touch-begin 6 996 560\n703 key-down 96\n705 key-up 96\n730 touch-end 6 996 560\n"},
        {"space", "400 key-down Space\n400 key-up Space\n",
         "700 key-down 96\n702 key-down 99\n704 key-up 99\n730 key-up 96\n"},
        // The highlight rests on Hop: Return's release presses it, which is no jump.
        {"first-arrow", "400 key-down Left\n401 key-up Left\n",
         "700 key-down 96\n702 key-down Return\n704 key-up 96\n730 key-up Return\n"},
        // The one jump is spent: a second tap, high in the air, is refused.
        {"tap-in-the-air",
         "400 touch-begin 5 1036 530\n400 touch-end 5 1036 530\n"
         "415 touch-begin 5 1036 530\n415 touch-end 5 1036 530\n",
         "700 key-down Return\n702 key-down 96\n704 key-up Return\n730 key-up 96\n"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const PlayerRun run = play(game, item.name, kPlay + item.tap + later + item.held, shots);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NEAR(highestRise(item.name, 396, 440), hop, 2) << "the tap hops as the shortest press";
        EXPECT_NEAR(highestRise(item.name, 496, 560), jump, 2) << "Space jumps again";
        EXPECT_NEAR(highestRise(item.name, 596, 660), jump, 2) << "and so does the finger";
        EXPECT_NEAR(highestRise(item.name, 696, 760), heldA, 2) << "held by several as by A alone";
    }
}

// A runner of direct movement ("Direct Movement" and "Forced Movement") in World1, steered by a
// joystick over the whole view of "Sensitivity" 3e38: a drag of 50 points asks for a move of about
// 1.5e38 points a frame, one of 250 points for more than any float holds. The runner stays in the
// world: it shows where it stood before the drag while the world scrolls on under it.
TEST_F(KxplayerReplay, ADragOfAnAbsurdlySensitiveJoystickKeepsTheRunnerInTheWorld)
{
    const std::string game = writeGame("wild-stick", [](const Models& models) {
        const Model stick = findSampleModel(models, "KXModelObjectManipulator", "Stick", "HUD");
        const Model gameplay = findSampleModel(models, "KXModelComponentCharacterGameplaySettings", "Runner Gameplay");
        if (!stick || !gameplay) {
            return false;
        }
        kxsample::Builder::set(stick, "Hidden", "0");
        kxsample::Builder::set(stick, "Sensitivity", "3e38");
        kxsample::Builder::setPoint(stick, "Scale", 30, 30);
        kxsample::Builder::set(gameplay, "Direct Movement", "1");
        kxsample::Builder::set(gameplay, "Forced Movement", "1");
        return true;
    });
    ASSERT_FALSE(game.empty());
    const std::string drag = "340 touch-begin 7 500 300\n341 touch-move 7 550 300\n343 touch-move 7 750 300\n"
                             "350 touch-end 7 750 300\n";
    const PlayerRun run = play(game, "wild-stick", kPlay + drag, {330, 345, 400, 560});
    ASSERT_EQ(run.status, 0) << run.err;
    const kxtest::Box before = runner("wild-stick", 330);
    ASSERT_FALSE(before.empty()) << "the runner shows before the drag";
    for (const int frame : {345, 400, 560}) {
        const kxtest::Box box = runner("wild-stick", frame);
        ASSERT_FALSE(box.empty()) << "no runner at frame " << frame;
        EXPECT_NEAR(box.x0, before.x0, 40) << frame;
        EXPECT_NEAR(box.y0, before.y0, 40) << frame;
    }
    const Screenshot early(shotPath("wild-stick", 400));
    const Screenshot late(shotPath("wild-stick", 560));
    ASSERT_TRUE(early.ok() && late.ok());
    EXPECT_GT(kxtest::differingPixels(early, late, 0, 0, 880, 640, 6), 1000) << "the world scrolls on";
}

// The game-over screen's Menu button made a retry an author may build: "kBackToButton" back to
// World1 and its HUD. World1's start section is as wide as a reset fills ahead (1400), so a reset
// places no further section. The runner dies at the first gap with no input and the game is over
// before frame 800; Menu at frame 800 restarts World1, which runs (frames 950 and 1050 differ) and
// ends again.
TEST_F(KxplayerReplay, AWorldRestartedByItsGameOverScreensBackToWorldButtonRunsAndEndsAgain)
{
    const std::string game = writeGame("back-to-world", [](const Models& models) {
        const Model menu = findSampleModel(models, "KXModelObjectButton", "Menu", "GameOver");
        const Model start = findSampleModel(models, "KXModelLevelSection", "Start");
        if (!menu || !start) {
            return false;
        }
        kxsample::Builder::set(menu, "Action", "kBackToButton");
        kxsample::Builder::set(menu, "Back To World", "World1");
        kxsample::Builder::set(menu, "Back To", "HUD");
        kxsample::Builder::set(start, "Width", 1400.0);
        return true;
    });
    ASSERT_FALSE(game.empty());
    const PlayerRun run = play(game, "retry", kPlay + touch(800, 568, 440), {950, 1050}, 1500);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t over = run.out.find("Screen On Enter: GameOver");
    ASSERT_NE(over, std::string::npos) << run.out;
    EXPECT_EQ(countOf(run.out.substr(over), "Screen On Enter: HUD"), 1u) << "Menu restarted World1\n" << run.out;
    EXPECT_EQ(countOf(run.out, "Screen On Enter: GameOver"), 2u) << "the restarted run ended too\n" << run.out;
    const Screenshot before(shotPath("retry", 950));
    const Screenshot after(shotPath("retry", 1050));
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_GT(kxtest::differingPixels(before, after, 0, 0, 880, 640, 6), 1000) << "the restarted world moves";
    EXPECT_FALSE(runner("retry", 950).empty()) << "with its runner";
}

// World1 at game speed 0 never scrolls: its runner stands where it landed from the first play on
// (frames 400 and 600), after a restart from the pause screen (frame 800) and after a replay from the
// menu (frame 1100), at the same place each time.
TEST_F(KxplayerReplay, AWorldOfGameSpeedZeroStandsStillAtItsFirstPlayAsAfterARetryOrAReplay)
{
    const std::string game = stillWorld("still");
    ASSERT_FALSE(game.empty());
    // Pause (top right), then the pause screen's Restart; Pause again, the pause screen's Menu, Play.
    const std::string script = kPlay + touch(620, 996, 60) + touch(650, 568, 360) + touch(820, 996, 60) +
                               touch(850, 568, 460) + touch(950, 568, 320);
    const PlayerRun run = play(game, "still", script, {400, 600, 800, 1100});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(kxtest::linesInOrder(run.out, {"Screen On Enter: HUD", "Screen On Enter: Pause",
                                               "Screen On Enter: HUD", "Screen On Enter: Pause",
                                               "Screen On Enter: Menu", "Screen On Enter: HUD"}))
        << run.out;
    const kxtest::Box first = runner("still", 400);
    ASSERT_FALSE(first.empty());
    for (const int frame : {600, 800, 1100}) {
        const kxtest::Box box = runner("still", frame);
        ASSERT_FALSE(box.empty()) << frame;
        EXPECT_NEAR(box.x0, first.x0, 1) << frame;
        EXPECT_NEAR(box.y0, first.y0, 1) << frame;
    }
}

// In the unchanged sample a Retry from the game-over screen starts the runner where Play on the
// menu does: the runner falls from its start onto the floor in both, and at each height of the
// fall it stands as far right after the Retry as after Play (the fall, being vertical, lines the
// two starts up frame by frame; the speed of the first frame shows in the x).
TEST_F(KxplayerReplay, ARetryAfterADeathStartsTheRunnerWhereAFreshStartDoes)
{
    // The runner dies at the first gap with no input; the game-over screen's Restart at frame 700.
    std::vector<int> shots = range(310, 345, 1);
    for (const int frame : range(700, 735, 1)) {
        shots.push_back(frame);
    }
    const PlayerRun run = play(kxtest::sampleGameFolder(), "sample", kPlay + touch(700, 568, 340), shots);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(countOf(run.out, "Screen On Enter: GameOver"), 1u) << run.out;
    auto track = [&](int from, int to) {
        std::vector<kxtest::Box> boxes;
        for (int frame = from; frame <= to; ++frame) {
            const kxtest::Box box = runner("sample", frame);
            if (!box.empty()) {
                boxes.push_back(box);
            }
        }
        return boxes;
    };
    const std::vector<kxtest::Box> fresh = track(310, 345);
    const std::vector<kxtest::Box> retry = track(700, 735);
    ASSERT_GE(fresh.size(), 25u);
    ASSERT_GE(retry.size(), 25u);
    // The frame of the fresh start whose height (top and bottom rows) the Retry's first frame has.
    std::size_t start = 0;
    while (start < fresh.size() && (fresh[start].y0 != retry[0].y0 || fresh[start].y1 != retry[0].y1)) {
        ++start;
    }
    ASSERT_LT(start, 5u) << "the Retry's runner starts at the height of the fresh one";
    for (std::size_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(retry[i].y0, fresh[start + i].y0);
        ASSERT_EQ(retry[i].y1, fresh[start + i].y1);
        EXPECT_NEAR(retry[i].x0, fresh[start + i].x0, 1);
    }
}

} // namespace
