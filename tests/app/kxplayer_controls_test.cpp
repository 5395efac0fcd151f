#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/SGDecodedImage.h"
#include "engine/platform/SGImageDecoder.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/ViewFit.h"
#include "tests/support/TempDir.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::Box;
using kxtest::boxWhere;
using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::Rgb;
using kxtest::runPlayer;
using kxtest::Screenshot;
using kxtest::ViewFit;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";
constexpr int kFrames = 420;

// Taps on the menu's "World2" button (936, 320 from the top left at the design's size) from frame
// 150 on, every 30 frames until the world is surely shown (later taps land on empty parts of its
// HUD); with steer, a drag from the centre of the HUD's joystick (design point 200, 200: pixels 200,
// 440 at the design's size) 60 points to the right, held from frame 380 to frame 400; without, the P
// key at frame kFrames + 5, after the screenshot.
std::string script(const ViewFit& fit, bool steer)
{
    const std::string world2 = fit.tapAt(936, 320);
    std::string text = "# Menu -World2-> World2\n";
    for (int frame = 150; frame <= 330; frame += 30) {
        text += std::to_string(frame) + " touch-begin 1 " + world2 + "\n";
        text += std::to_string(frame + 1) + " touch-end 1 " + world2 + "\n";
    }
    if (steer) {
        const int x = fit.px(200);
        const std::string y = " " + std::to_string(fit.py(200)) + "\n";
        text += "380 touch-begin 2 " + std::to_string(x) + y;
        text += "381 touch-move 2 " + std::to_string(x + fit.points(30)) + y;
        text += "382 touch-move 2 " + std::to_string(x + fit.points(60)) + y;
        text += "400 touch-end 2 " + std::to_string(x + fit.points(60)) + y;
    } else {
        text += std::to_string(kFrames + 5) + " key-down P\n" + std::to_string(kFrames + 6) + " key-up P\n";
    }
    return text;
}

// The mean x of the runner's body colour (40, 90, 220) in the picture; -1 when it does not show.
double runnerX(const std::string& png)
{
    const std::string bytes = readWholeFile(png);
    sg::SGDecodedImage image;
    if (!sg::SGImageDecoder::decodeAny(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image)) {
        ADD_FAILURE() << "no picture in " << png;
        return -1.0;
    }
    double sum = 0.0;
    long count = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            if (std::abs(p[0] - 40) <= 6 && std::abs(p[1] - 90) <= 6 && std::abs(p[2] - 220) <= 6) {
                sum += x;
                ++count;
            }
        }
    }
    return count > 50 ? sum / static_cast<double>(count) : -1.0;
}

// A run of the script in a window of that shape, shot at frame kFrames to NAME.png; a steered run is
// also shot before its drag (NAME-rest.png) and during it (NAME-held.png).
PlayerRun play(const kxtest::TempDir& dir, const ViewFit& fit, bool steer, const std::string& name)
{
    const std::string input = dir.file(name + ".txt");
    std::ofstream(input) << script(fit, steer);
    const int frames = steer ? kFrames : kFrames + 20;
    std::vector<std::string> arguments = {"--headless", "--size", fit.size(), "--frames", std::to_string(frames),
                                          "--input", input, "--screenshot",
                                          std::to_string(kFrames) + ":" + dir.file(name + ".png")};
    if (steer) {
        for (const auto& [frame, which] : {std::pair<int, const char*>{370, "rest"}, {390, "held"}}) {
            arguments.push_back("--screenshot");
            arguments.push_back(std::to_string(frame) + ":" + dir.file(name + "-" + which + ".png"));
        }
    }
    arguments.push_back(kSample);
    return runPlayer(dir, dir.path(), arguments);
}

// A steered run's joystick and its pad: the drag's touch landed at the joystick's centre ((0, 0) in
// its own coordinates), and the pad, a picture of the joystick's 300 x 300 points with a light rim,
// is centred there before the drag and while the finger steers.
void expectPadWhereTheJoystickListens(const kxtest::TempDir& dir, const ViewFit& fit, const PlayerRun& run,
                                      const std::string& name)
{
    const std::string::size_type last = run.out.rfind("location :");
    double x = 99.0;
    double y = 99.0;
    ASSERT_NE(last, std::string::npos) << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + last, "location :%lf %lf", &x, &y), 2);
    EXPECT_LT(std::abs(x), 3.0);
    EXPECT_LT(std::abs(y), 3.0);

    for (const char* which : {"rest", "held"}) {
        SCOPED_TRACE(which);
        const Screenshot shot(dir.file(name + "-" + which + ".png"), static_cast<unsigned>(fit.width),
                              static_cast<unsigned>(fit.height));
        ASSERT_TRUE(shot.ok());
        // The rim's light grey and the arrows on it, looked for along a row and a column through the
        // joystick's centre, a little beyond the pad (the runner's white eye stays off both).
        const int cx = fit.px(200);
        const int cy = fit.py(200);
        const int reach = fit.points(180);
        const auto rim = [](const Rgb& p) {
            return p.r >= 150 && p.r <= 240 && std::abs(p.r - p.g) <= 8 && std::abs(p.g - p.b) <= 8;
        };
        const Box across = boxWhere(shot, cx - reach, cy - 1, cx + reach, cy + 2, rim);
        const Box down = boxWhere(shot, cx - 1, cy - reach, cx + 2, cy + reach, rim);
        ASSERT_FALSE(across.empty() || down.empty()) << "no pad drawn";
        EXPECT_NEAR(across.centreX(), cx, 2);
        EXPECT_NEAR(down.centreY(), cy, 2);
        EXPECT_NEAR(across.x1 - across.x0, fit.points(300), 4);
        EXPECT_NEAR(down.y1 - down.y0, fit.points(300), 4);
    }
}

TEST(KxplayerControls, JoystickOfWorldTwoSteersTheRunnerAndPPausesItInAScriptedRun)
{
    kxtest::TempDir dir;
    const ViewFit fit(1136, 640);
    const PlayerRun still = play(dir, fit, false, "still");
    ASSERT_EQ(still.status, 0) << still.err;
    // P pauses World2 as it does World1: its HUD's Pause button answers the key, before the end of
    // the run sends the game to the background (which pauses it too).
    const std::string::size_type hud = still.out.find("Screen On Enter: HUD2");
    ASSERT_NE(hud, std::string::npos) << still.out;
    const std::string::size_type background = still.out.find("UIApplicationWillResignActiveNotification");
    EXPECT_LT(still.out.find("Screen On Enter: Pause", hud), background) << still.out;
    const PlayerRun steered = play(dir, fit, true, "steered");
    ASSERT_EQ(steered.status, 0) << steered.err;

    // The drag started at the joystick's centre, where its pad shows before and during the drag.
    expectPadWhereTheJoystickListens(dir, fit, steered, "steered");
    const double resting = runnerX(dir.file("still.png"));
    const double moved = runnerX(dir.file("steered.png"));
    ASSERT_GT(resting, 0.0) << "the runner shows in World2";
    ASSERT_GT(moved, 0.0);
    EXPECT_GT(moved, resting + 40.0) << "the drag to the right moved the runner right";
}

// The joystick draws nothing of its own: World2's HUD shows its pad where the joystick listens at
// every window shape, as at the design's shape above: in a wide window (where a picture kept at the
// window's edge would stand 285 points left of the joystick) and in a tall one that scales the design
// down and moves it down the window.
TEST(KxplayerControls, TheJoystickPadShowsWhereItListensInWideAndTallWindows)
{
    kxtest::TempDir dir;
    for (const ViewFit& fit : {ViewFit(1600, 600), ViewFit(500, 1000)}) {
        SCOPED_TRACE(fit.size());
        const std::string name = "pad-" + fit.size();
        const PlayerRun run = play(dir, fit, true, name);
        ASSERT_EQ(run.status, 0) << run.err;
        expectPadWhereTheJoystickListens(dir, fit, run, name);
    }
}

} // namespace
