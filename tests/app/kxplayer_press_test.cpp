// A press acts once, on the button it held, in runs of the real player on variants of the sample
// written at test time. Every button is a menu of its own, and a menu whose button has "Block Touch"
// off claims every touch that begins while it waits, so two such menus follow one finger: each lets
// go only of its own button. A button held by a finger and its key together acts once, at the last
// one's release, and so does the highlighted button held by two press keys together. A second finger
// on a button with "Block Touch" off acts once and leaves nothing pressed. The window is 1136 x 640
// pixels, one pixel per design point; touches and screenshot pixels are counted from the top left.

#include <algorithm>
#include <cstdlib>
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
using kxtest::linesInOrder;
using kxtest::PlayerRun;
using kxtest::runPlayer;
using kxtest::Screenshot;
using Model = std::shared_ptr<KXModel>;

const char* const kRunStarts = "Screen On Enter: HUD";
const char* const kResetAsks = "alert Warning: Reset all progress?";

class KxplayerPress : public kxtest::SamplePlayerTest {
protected:
    // The sample with the menu's Play and Reset changed by `change`, which also gets every model;
    // the resource files are the written sample's, the archive is new. Empty when the menu lacks one.
    std::string writeGame(const std::string& name,
                          const std::function<void(const Model& play, const Model& reset,
                                                   const std::vector<Model>& models)>& change) {
        return kxtest::writeSampleVariant(dir.file(name), [&change](std::vector<Model>& models) {
            Model menu;
            for (const Model& model : models) {
                if (std::string(model->className()) == "KXModelScreen" && model->name() == "Menu") {
                    menu = model;
                }
            }
            const Model play = menu ? kxsample::Builder::findChild(menu, "Play") : nullptr;
            const Model reset = menu ? kxsample::Builder::findChild(menu, "Reset") : nullptr;
            if (!play || !reset) {
                ADD_FAILURE() << "the sample's menu has no Play or no Reset";
                return false;
            }
            change(play, reset, models);
            return true;
        });
    }

    PlayerRun play(const std::string& name, const std::string& script, int frames, const std::string& game) {
        dir.write(name + ".txt", script);
        return runPlayer(dir, dir.path(),
                         {"--headless", "--frames", std::to_string(frames), "--input", dir.file(name + ".txt"), game});
    }
};

// Play (x 468-668) and Reset, made as large and moved right of it to overlap its right part (x
// 598-798), both at y 320 with "Block Touch" off: each of the finger's paths acts only on the
// button it held from down to up, or on the one it moved onto and ended on; a tap of either alone
// acts on it.
TEST_F(KxplayerPress, OneFingerFollowedByTwoMenusActsOnlyOnTheButtonItEndsOn) {
    const std::string game = writeGame("open", [](const Model& play, const Model& reset,
                                                  const std::vector<Model>& models) {
        for (const Model& model : models) {
            if (model->name() == "Button Green" && std::string(model->className()) == "KXModelSpriteContainer") {
                kxsample::Builder::refer(reset, "Image", model);
            }
        }
        kxsample::Builder::setPoint(reset, "Position", 698, 320);
        kxsample::Builder::set(play, "Block Touch", "false");
        kxsample::Builder::set(reset, "Block Touch", "false");
    });
    ASSERT_FALSE(game.empty());
    const struct {
        const char* name;
        const char* script;
        const char* expected;
        const char* never;
    } cases[] = {
        {"held Play from down to up",
         "300 touch-begin 1 640 320\n305 touch-move 1 600 320\n310 touch-move 1 500 320\n315 touch-end 1 500 320\n",
         kRunStarts, kResetAsks},
        {"held Reset from down to up",
         "300 touch-begin 1 640 320\n305 touch-move 1 690 320\n310 touch-move 1 735 320\n315 touch-end 1 735 320\n",
         kResetAsks, kRunStarts},
        {"began on Reset alone, moved onto Play and ended there",
         "300 touch-begin 1 735 320\n305 touch-move 1 600 320\n310 touch-move 1 500 320\n315 touch-end 1 500 320\n",
         kRunStarts, kResetAsks},
        {"a tap of Play alone", "300 touch-begin 1 500 320\n302 touch-end 1 500 320\n", kRunStarts, kResetAsks},
        {"a tap of Reset alone", "300 touch-begin 1 760 320\n302 touch-end 1 760 320\n", kResetAsks, kRunStarts},
    };
    int index = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const PlayerRun run = play("open" + std::to_string(index++), item.script, 400, game);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(linesInOrder(run.out, {"Screen On Enter: Menu", item.expected})) << run.out;
        EXPECT_EQ(countOf(run.out, item.expected), 1u) << run.out;
        EXPECT_EQ(countOf(run.out, item.never), 0u) << run.out;
    }
}

// Reset made a share button pressed by K, at (1000, 580): a finger and K holding it together share
// once, whichever went down first and whichever comes up first.
TEST_F(KxplayerPress, AFingerAndAKeyHoldingOneButtonActOnce) {
    const std::string game = writeGame("share", [](const Model&, const Model& reset, const std::vector<Model>&) {
        kxsample::Builder::set(reset, "Action", "kShareButton");
        kxsample::Builder::set(reset, "Keyboard Key", 75);
        kxsample::Builder::setPoint(reset, "Position", 1000, 60);
    });
    ASSERT_FALSE(game.empty());
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"finger first", "310 touch-begin 1 1000 580\n311 key-down K\n312 touch-end 1 1000 580\n314 key-up K\n"},
        {"K first", "310 key-down K\n311 touch-begin 1 1000 580\n312 touch-end 1 1000 580\n314 key-up K\n"},
        {"K up first", "310 touch-begin 1 1000 580\n311 key-down K\n312 key-up K\n314 touch-end 1 1000 580\n"},
        {"the finger alone", "310 touch-begin 1 1000 580\n312 touch-end 1 1000 580\n"},
        {"K alone", "310 key-down K\n312 key-up K\n"},
    };
    int index = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const PlayerRun run = play("share" + std::to_string(index++), item.script, 340, game);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(linesInOrder(run.out, {"Screen On Enter: Menu", "Share Button Action"})) << run.out;
        EXPECT_EQ(countOf(run.out, "Share Button Action"), 1u) << run.out;
    }
}

// Play with "Block Touch" off: a finger that begins on empty space and slides onto Play, then a
// second finger pressed and lifted on Play, then the first lifted. The second finger's end starts
// one run; both holds end with their fingers.
TEST_F(KxplayerPress, ASecondFingerOnAButtonWithBlockTouchOffActsOnceAndLeavesNothingHeld) {
    const std::string game = writeGame("second", [](const Model& play, const Model&, const std::vector<Model>&) {
        kxsample::Builder::set(play, "Block Touch", "false");
    });
    ASSERT_FALSE(game.empty());
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"the second finger lifts first", "300 touch-begin 1 300 320\n302 touch-move 1 500 320\n"
                                          "304 touch-begin 2 500 320\n306 touch-end 2 500 320\n"
                                          "308 touch-end 1 500 320\n"},
        {"the first finger lifts first", "300 touch-begin 1 300 320\n302 touch-move 1 500 320\n"
                                         "304 touch-begin 2 500 320\n306 touch-end 1 500 320\n"
                                         "308 touch-end 2 500 320\n"},
    };
    int index = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const PlayerRun run = play("second" + std::to_string(index++), item.script, 340, game);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(linesInOrder(run.out, {"Screen On Enter: Menu", kRunStarts})) << run.out;
        EXPECT_EQ(countOf(run.out, kRunStarts), 1u) << run.out;
    }
}

// The HUD's Jump with "Block Touch" off, held by two fingers as Play above (from frame 360): once
// both are gone Jump looks as before the fingers came, and a later Space jumps.
TEST_F(KxplayerPress, ASecondFingerOnJumpLeavesItFreeForTheKeys) {
    const std::string game = kxtest::writeSampleVariant(dir.file("jump"), [](std::vector<Model>& models) {
        for (const Model& model : models) {
            if (std::string(model->className()) == "KXModelScreen" && model->name() == "HUD") {
                if (const Model jump = kxsample::Builder::findChild(model, "Jump")) {
                    kxsample::Builder::set(jump, "Block Touch", "false");
                    return true;
                }
            }
        }
        ADD_FAILURE() << "the sample's HUD has no Jump";
        return false;
    });
    ASSERT_FALSE(game.empty());
    dir.write("jump.txt", "300 key-down Down\n301 key-up Down\n305 key-down Up\n306 key-up Up\n"
                          "310 key-down Return\n311 key-up Return\n"
                          "360 touch-begin 1 850 560\n362 touch-move 1 996 560\n"
                          "364 touch-begin 2 996 560\n366 touch-end 2 996 560\n368 touch-end 1 996 560\n"
                          "440 key-down Space\n446 key-up Space\n");
    std::vector<int> frames = {356, 430};
    for (int frame = 436; frame <= 460; frame += 4) {
        frames.push_back(frame);
    }
    std::vector<std::string> arguments = {"--headless", "--frames", "461", "--input", dir.file("jump.txt")};
    for (const int frame : frames) {
        arguments.push_back("--screenshot");
        arguments.push_back(std::to_string(frame) + ":" + dir.file("jump" + std::to_string(frame) + ".png"));
    }
    arguments.push_back(game);
    const PlayerRun run = runPlayer(dir, dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const Screenshot before(dir.file("jump356.png"));
    const Screenshot after(dir.file("jump430.png"));
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_EQ(kxtest::differingPixels(before, after, 910, 530, 1080, 590), 0)
        << "Jump looks as before the fingers once both are gone";
    // The runner's top (the highest row of its blue in the left half) as Space goes down and after.
    auto runnerTop = [this](int frame) {
        const Screenshot shot(dir.file("jump" + std::to_string(frame) + ".png"));
        for (int y = 0; y < 640 && shot.ok(); ++y) {
            if (shot.count(0, y, 568, y + 1, kxtest::Rgb{40, 90, 220}, 10) > 0) {
                return y;
            }
        }
        return 640;
    };
    const int onGround = runnerTop(436);
    ASSERT_LT(onGround, 640) << "the runner shows";
    int highest = 640;
    for (int frame = 444; frame <= 460; frame += 4) {
        highest = std::min(highest, runnerTop(frame));
    }
    EXPECT_LT(highest, onGround - 40) << "Space jumps";
}

// Music on the menu highlighted by Up (the nearest button above Play), then pressed by two press keys held together:
// it toggles once (the store keeps the music muted), whichever key comes up first.
TEST_F(KxplayerPress, TwoPressKeysHeldTogetherOnTheHighlightToggleItOnce) {
    const std::string highlightMusic = "300 key-down Up\n301 key-up Up\n";
    const struct {
        const char* name;
        const char* keys;
    } cases[] = {
        {"Return and Space", "340 key-down Return\n341 key-down Space\n342 key-up Return\n343 key-up Space\n"},
        {"A and X", "340 key-down 96\n341 key-down 99\n342 key-up 99\n343 key-up 96\n"},
        {"Return and Keypad Enter",
         "340 key-down Return\n341 key-down Keypad Enter\n342 key-up Keypad Enter\n343 key-up Return\n"},
    };
    int index = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string name = "music" + std::to_string(index++);
        setenv("XDG_CONFIG_HOME", dir.file(name).c_str(), 1);
        const PlayerRun run = play(name, highlightMusic + item.keys, 360, kxtest::sampleGameFolder());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(countOf(run.out, "press hilight button"), 2u) << run.out;
        EXPECT_EQ(countOf(run.out, "button activated"), 1u) << run.out;
        EXPECT_EQ(stored("KXP_muteBackgroundSound"), "1") << "muted once, not muted and unmuted";
    }
}

// Return pressed while nothing is highlighted, Down and Up (Play highlighted) while it is held, then
// Return let go: its press held nothing, so nothing acts; a tap of Return afterwards presses Play.
TEST_F(KxplayerPress, APressKeyThatWentDownOnNothingPressesNothing) {
    const PlayerRun run = play("nothing",
                               "300 key-down Return\n303 key-down Down\n304 key-up Down\n305 key-down Up\n"
                               "306 key-up Up\n310 key-up Return\n"
                               "330 key-down Return\n331 key-up Return\n",
                               340, kxtest::sampleGameFolder());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(linesInOrder(run.out, {"selected button pos: 568.000000 320.000000", "press hilight button",
                                       "press hilight button", "button activated"}))
        << run.out;
    EXPECT_EQ(countOf(run.out, "button activated"), 1u) << run.out;
}

} // namespace
