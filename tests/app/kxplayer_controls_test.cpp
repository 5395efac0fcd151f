#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/SGDecodedImage.h"
#include "engine/platform/SGImageDecoder.h"
#include "tests/app/PlayerRun.h"
#include "tests/support/TempDir.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::runPlayer;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";
constexpr int kFrames = 420;

// Taps on the menu's "World2" button (936, 320 from the top left) from frame 150 on, every 30 frames
// until the world is surely shown (later taps land on empty parts of its HUD); with steer, a drag on
// the HUD's joystick (200, 440) 60 points to the right, held from frame 380 to frame 400; without, the
// P key at frame kFrames + 5, after the screenshot.
std::string script(bool steer)
{
    std::string text = "# Menu -World2-> World2\n";
    for (int frame = 150; frame <= 330; frame += 30) {
        text += std::to_string(frame) + " touch-begin 1 936 320\n";
        text += std::to_string(frame + 1) + " touch-end 1 936 320\n";
    }
    if (steer) {
        text += "380 touch-begin 2 200 440\n";
        text += "381 touch-move 2 230 440\n";
        text += "382 touch-move 2 260 440\n";
        text += "400 touch-end 2 260 440\n";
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

PlayerRun play(const kxtest::TempDir& dir, bool steer, const std::string& shot)
{
    const std::string input = dir.file(steer ? "steer.txt" : "still.txt");
    std::ofstream(input) << script(steer);
    const int frames = steer ? kFrames : kFrames + 20;
    return runPlayer(dir, dir.path(),
                     {"--headless", "--frames", std::to_string(frames), "--input", input, "--screenshot",
                      std::to_string(kFrames) + ":" + shot, kSample});
}

TEST(KxplayerControls, JoystickOfWorldTwoSteersTheRunnerAndPPausesItInAScriptedRun)
{
    kxtest::TempDir dir;
    const PlayerRun still = play(dir, false, "still.png");
    ASSERT_EQ(still.status, 0) << still.err;
    // P pauses World2 as it does World1: its HUD's Pause button answers the key, before the end of
    // the run sends the game to the background (which pauses it too).
    const std::string::size_type hud = still.out.find("Screen On Enter: HUD2");
    ASSERT_NE(hud, std::string::npos) << still.out;
    const std::string::size_type background = still.out.find("UIApplicationWillResignActiveNotification");
    EXPECT_LT(still.out.find("Screen On Enter: Pause", hud), background) << still.out;
    const PlayerRun steered = play(dir, true, "steered.png");
    ASSERT_EQ(steered.status, 0) << steered.err;

    // The joystick's last touch landed at its centre (its own coordinates).
    const std::string::size_type last = steered.out.rfind("location :");
    ASSERT_NE(last, std::string::npos) << steered.out;
    double x = 99.0;
    double y = 99.0;
    ASSERT_EQ(std::sscanf(steered.out.c_str() + last, "location :%lf %lf", &x, &y), 2);
    EXPECT_LT(std::abs(x), 3.0);
    EXPECT_LT(std::abs(y), 3.0);
    const double resting = runnerX(dir.file("still.png"));
    const double moved = runnerX(dir.file("steered.png"));
    ASSERT_GT(resting, 0.0) << "the runner shows in World2";
    ASSERT_GT(moved, 0.0);
    EXPECT_GT(moved, resting + 40.0) << "the drag to the right moved the runner right";
}

} // namespace
