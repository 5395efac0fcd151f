// One key, one action, in runs of the real player on the sample game: a key whose binding code
// presses a button of the menu does nothing more through its engine code, a panel that a key's
// button or one touch of a set opens takes the rest of that key or set, and the pad's jump (Space,
// Return, a controller's A) is the Jump button's. The window is 1136 x 640 pixels, one pixel per
// design point; touches and screenshot pixels are counted from the top left.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleGame.h"

namespace {

using kxtest::countOf;
using kxtest::linesInOrder;
using kxtest::PlayerRun;
using kxtest::runPlayer;
using kxtest::Screenshot;

const kxtest::Rgb kRunner{40, 90, 220};

class KxplayerKeyActions : public kxtest::SamplePlayerTest {
protected:
    // The sample game with the menu's Reset button bound to another key; the resource files are the
    // written sample's, the archive is new.
    std::string gameWithResetKey(const std::string& name, int key) {
        const std::string data = dir.file(name + "/data");
        std::filesystem::create_directories(data);
        std::filesystem::copy(kxtest::sampleGameFolder() + "/data", data, std::filesystem::copy_options::recursive);
        std::vector<std::shared_ptr<KXModel>> models = kxsample::SampleGame::build();
        bool found = false;
        for (const std::shared_ptr<KXModel>& model : models) {
            if (std::string(model->className()) == "KXModelObjectButton" && model->name() == "Reset") {
                kxsample::Builder::set(model, "Keyboard Key", key);
                found = true;
            }
        }
        if (!found) {
            ADD_FAILURE() << "the sample has no Reset button";
            return "";
        }
        kxtools::ArchiveWriter writer;
        writer.addModels(models);
        writer.writeArchive(data + "/data.pkg");
        return dir.file(name);
    }

    // Plays the script with screenshots of the frames from..to (every step-th) and answers the
    // highest the runner's top came in them (the smallest y; 640 when it never shows).
    int highestRunnerTop(const std::string& name, const std::string& script, const std::string& game, int from,
                         int to, int step = 2) {
        dir.write(name + ".txt", script);
        std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(to + 1), "--input",
                                              dir.file(name + ".txt")};
        for (int frame = from; frame <= to; frame += step) {
            arguments.push_back("--screenshot");
            arguments.push_back(std::to_string(frame) + ":" + dir.file(name + std::to_string(frame) + ".png"));
        }
        arguments.push_back(game);
        const PlayerRun run = runPlayer(dir, dir.path(), arguments);
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        int top = 640;
        for (int frame = from; frame <= to; frame += step) {
            const Screenshot shot(dir.file(name + std::to_string(frame) + ".png"));
            if (!shot.ok()) {
                ADD_FAILURE() << name << ": no screenshot of frame " << frame;
                continue;
            }
            for (int y = 0; y < top; ++y) {
                if (shot.count(0, y, static_cast<int>(shot.width()) / 2, y + 1, kRunner, 10) > 0) {
                    top = y;
                    break;
                }
            }
        }
        return top;
    }
};

// Up highlights Play, then the key bound to Reset opens the reset panel, answered Cancel. The key's
// engine code (Space and A press the highlighted button, Escape goes back) does nothing, neither
// under the panel nor after it: Play is not pressed and World1 never starts.
TEST_F(KxplayerKeyActions, AKeyBoundToAButtonThatOpensThePanelDoesNothingMore) {
    const struct {
        const char* name;
        int binding;
        const char* key;
    } cases[] = {{"space", 32, "Space"}, {"escape", 0x1000000, "Escape"}, {"pad-a", 96, "96"}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string game = gameWithResetKey(item.name, item.binding);
        ASSERT_FALSE(game.empty());
        const std::string key = item.key;
        dir.write(std::string(item.name) + ".txt", "300 key-down Up\n301 key-up Up\n"
                                                   "310 key-down " + key + "\n312 key-up " + key + "\n"
                                                   "340 alert-answer Cancel\n");
        const PlayerRun run = runPlayer(
            dir, dir.path(), {"--headless", "--frames", "420", "--input", dir.file(std::string(item.name) + ".txt"), game});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(linesInOrder(run.out, {"Screen On Enter: Menu", "hlight button: 12",
                                           "alert Warning: Reset all progress?", "alert answered: Cancel"}))
            << run.out;
        EXPECT_EQ(countOf(run.out, "alert Warning"), 1u) << run.out;
        for (const char* line : {"press hilight button", "button activated", "key Back CLCIKED",
                                 "[KXPScreenUi] keyBackClicked", "Screen On Enter: HUD"}) {
            EXPECT_EQ(countOf(run.out, line), 0u) << line << "\n" << run.out;
        }
    }
}

// Fingers on Reset (bottom left) and Play (the middle) lift in one frame, Reset's first: its panel
// takes Play's finger, which is cancelled, so Play does not start World1 after Cancel.
TEST_F(KxplayerKeyActions, APanelOpenedByOneTouchOfASetCancelsTheRest) {
    dir.write("touches.txt",
              "300 touch-begin 1 240 580\n300 touch-begin 2 568 320\n"
              "303 touch-end 1 240 580\n303 touch-end 2 568 320\n"
              "340 alert-answer Cancel\n");
    const PlayerRun run = runPlayer(
        dir, dir.path(), {"--headless", "--frames", "420", "--input", dir.file("touches.txt"), kxtest::sampleGameFolder()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(linesInOrder(run.out, {"Screen On Enter: Menu", "alert Warning: Reset all progress?",
                                       "alert answered: Cancel"}))
        << run.out;
    EXPECT_EQ(countOf(run.out, "Screen On Enter: HUD"), 0u) << run.out;
}

// In World1 (started by Up and Return) the pad's jump is the Jump button's: two 2-frame taps 15
// frames apart jump once, as the runner may jump only from the ground; a controller's A lets go of
// the jump as Return does, so a 2-frame tap is a short hop, not the full held arc.
TEST_F(KxplayerKeyActions, ThePadJumpsAsTheJumpButtonDoes) {
    const std::string game = kxtest::sampleGameFolder();
    const std::string start = "300 key-down Up\n301 key-up Up\n310 key-down Return\n311 key-up Return\n";
    auto keyTaps = [](const std::string& key, std::vector<int> frames) {
        std::string lines;
        for (const int frame : frames) {
            lines += std::to_string(frame) + " key-down " + key + "\n" + std::to_string(frame + 2) + " key-up " + key +
                     "\n";
        }
        return lines;
    };
    auto buttonTaps = [](std::vector<int> frames) {
        std::string lines;
        for (const int frame : frames) {
            lines += std::to_string(frame) + " touch-begin 5 996 560\n" + std::to_string(frame + 2) +
                     " touch-end 5 996 560\n";
        }
        return lines;
    };
    const int spaceTwice = highestRunnerTop("space", start + keyTaps("Space", {360, 375}), game, 360, 420);
    const int buttonTwice = highestRunnerTop("button", start + buttonTaps({360, 375}), game, 360, 420);
    const int returnOnce = highestRunnerTop("return", start + keyTaps("Return", {360}), game, 360, 420);
    const int padAOnce = highestRunnerTop("pad-a", start + keyTaps("96", {360}), game, 360, 420);
    ASSERT_LT(returnOnce, 640) << "the runner shows in World1";
    EXPECT_NEAR(spaceTwice, buttonTwice, 2) << "Space twice against the Jump button twice";
    EXPECT_NEAR(buttonTwice, returnOnce, 2) << "the second tap, in the air, does not jump again";
    EXPECT_NEAR(padAOnce, returnOnce, 2) << "a 2-frame tap of A against one of Return";
}

// In the Gallery, with the feather picked up, Space pressed three times (each held a quarter second)
// gives the feather's double jump, as the Jump button pressed at the same frames does: no third
// jump in the air.
TEST_F(KxplayerKeyActions, WithTheFeatherSpaceJumpsTwiceAsTheJumpButtonDoes) {
    const std::string game = kxtest::sampleGameFolder();
    const std::string gallery = "300 touch-begin 1 936 420\n302 touch-end 1 936 420\n";
    std::string space = gallery;
    std::string button = gallery;
    for (const int frame : {415, 445, 475}) {
        const std::string down = std::to_string(frame);
        const std::string up = std::to_string(frame + 15);
        space += down + " key-down Space\n" + up + " key-up Space\n";
        button += down + " touch-begin 2 996 560\n" + up + " touch-end 2 996 560\n";
    }
    const int spaceTop = highestRunnerTop("gallery-space", space, game, 440, 540, 4);
    const int buttonTop = highestRunnerTop("gallery-button", button, game, 440, 540, 4);
    ASSERT_LT(buttonTop, 640) << "the runner shows in the Gallery";
    EXPECT_NEAR(spaceTop, buttonTop, 2);
}

} // namespace
