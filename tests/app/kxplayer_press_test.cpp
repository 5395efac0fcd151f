// A press acts once, on the button it held, in runs of the real player on variants of the sample
// written at test time. Every button is a menu of its own, and a menu whose button has "Block Touch"
// off claims every touch that begins while it waits, so two such menus follow one finger: each lets
// go only of its own button. A button held by a finger and its key together acts once, at the last
// one's release. The window is 1136 x 640 pixels, one pixel per design point; touches are counted
// from the top left.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/SampleVariant.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleGame.h"

namespace {

using kxtest::countOf;
using kxtest::linesInOrder;
using kxtest::PlayerRun;
using kxtest::runPlayer;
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

} // namespace
