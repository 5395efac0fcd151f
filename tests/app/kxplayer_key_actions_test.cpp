// One key, one action, in runs of the real player on the sample game: a key whose binding code
// presses a button of the menu does nothing more through its engine code, a panel that a key's
// button or one touch of a set opens takes the rest of that key or set, and the pad's jump (Space,
// Return, a controller's A) is the Jump button's. The window is 1136 x 640 pixels, one pixel per
// design point; touches and screenshot pixels are counted from the top left.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/SampleVariant.h"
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
    // The sample game with the menu's Reset button changed by `change`; the resource files are the
    // written sample's, the archive is new.
    std::string gameWithReset(const std::string& name, const std::function<void(const std::shared_ptr<KXModel>&)>& change) {
        const std::string data = dir.file(name + "/data");
        std::filesystem::create_directories(data);
        std::filesystem::copy(kxtest::sampleGameFolder() + "/data", data, std::filesystem::copy_options::recursive);
        std::vector<std::shared_ptr<KXModel>> models = kxsample::SampleGame::build();
        bool found = false;
        for (const std::shared_ptr<KXModel>& model : models) {
            if (std::string(model->className()) == "KXModelObjectButton" && model->name() == "Reset") {
                change(model);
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
    // The same with Reset bound to another key.
    std::string gameWithResetKey(const std::string& name, int key) {
        return gameWithReset(name, [key](const std::shared_ptr<KXModel>& model) {
            kxsample::Builder::set(model, "Keyboard Key", key);
        });
    }

    // Plays the script with screenshots of the frames from..to (every step-th) and answers the
    // highest the runner's top came in them (the smallest y; 640 when it never shows).
    int highestRunnerTop(const std::string& name, const std::string& script, const std::string& game, int from,
                         int to, int step = 2) {
        std::vector<int> frames;
        for (int frame = from; frame <= to; frame += step) {
            frames.push_back(frame);
        }
        const std::vector<int> tops = runnerTops(name, script, game, frames);
        return tops.empty() ? 640 : *std::min_element(tops.begin(), tops.end());
    }

    // Plays the script with screenshots of the frames given and answers the runner's top in each
    // (640 where it does not show).
    std::vector<int> runnerTops(const std::string& name, const std::string& script, const std::string& game,
                                const std::vector<int>& frames) {
        dir.write(name + ".txt", script);
        std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(frames.back() + 1), "--input",
                                              dir.file(name + ".txt")};
        for (const int frame : frames) {
            arguments.push_back("--screenshot");
            arguments.push_back(std::to_string(frame) + ":" + dir.file(name + std::to_string(frame) + ".png"));
        }
        arguments.push_back(game);
        const PlayerRun run = runPlayer(dir, dir.path(), arguments);
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        std::vector<int> tops;
        for (const int frame : frames) {
            int top = 640;
            const Screenshot shot(dir.file(name + std::to_string(frame) + ".png"));
            if (!shot.ok()) {
                ADD_FAILURE() << name << ": no screenshot of frame " << frame;
            }
            for (int y = 0; shot.ok() && y < top; ++y) {
                if (shot.count(0, y, static_cast<int>(shot.width()) / 2, y + 1, kRunner, 10) > 0) {
                    top = y;
                }
            }
            tops.push_back(top);
        }
        return tops;
    }
};

// Up highlights a button (Music, the nearest above Play), then the key bound to Reset opens the reset
// panel, answered Cancel. The key's engine code (Space and A press the highlighted button, Escape goes
// back) does nothing, neither under the panel nor after it: nothing is pressed and World1 never starts.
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

// In World1 (started by Down, Up and Return) the pad's jump is the Jump button's: two 2-frame taps 15
// frames apart jump once, as the runner may jump only from the ground; a controller's A lets go of
// the jump as Return does, so a 2-frame tap is a short hop, not the full held arc.
TEST_F(KxplayerKeyActions, ThePadJumpsAsTheJumpButtonDoes) {
    const std::string game = kxtest::sampleGameFolder();
    const std::string start =
        "300 key-down Down\n301 key-up Down\n305 key-down Up\n306 key-up Up\n310 key-down Return\n311 key-up Return\n";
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

// In World1 (Play at frame 300) P pauses the run at 400 and Escape resumes it at 450. The pause
// screen, where nothing is highlighted, takes the pad's press keys alone: Return, Space or a
// controller's A tapped on it, or Return held across the resume, never jump the runner, neither at
// the press nor after the resume; Return pressed again at 480 jumps as always. The runner's top is
// compared with where it ran before the pause. The old player held the run's jump from the pause
// screen, and the runner jumped as the run resumed.
TEST_F(KxplayerKeyActions, APressOnThePauseScreenNeverReachesTheRunBehindIt) {
    const std::string paused = "300 touch-begin 1 568 320\n302 touch-end 1 568 320\n400 key-down P\n401 key-up P\n";
    const std::string resumed = "450 key-down Escape\n452 key-up Escape\n480 key-down Return\n482 key-up Return\n";
    // Before the pause, after the resume, after the new press.
    std::vector<int> frames;
    for (const auto& span : {std::vector<int>{380, 396, 4}, {454, 478, 2}, {484, 520, 4}}) {
        for (int frame = span[0]; frame <= span[1]; frame += span[2]) {
            frames.push_back(frame);
        }
    }
    const struct {
        std::string key;
        int up;
    } cases[] = {{"Return", 421}, {"Space", 421}, {"96", 421}, {"Return", 470}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " up at " + std::to_string(c.up));
        const std::string name = "paused-" + std::to_string(&c - cases);
        const std::vector<int> tops =
            runnerTops(name, paused + "420 key-down " + c.key + "\n" + std::to_string(c.up) + " key-up " + c.key + "\n" +
                                 resumed,
                       kxtest::sampleGameFolder(), frames);
        int ground = 640;
        int afterResume = 640;
        int afterNewPress = 640;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            int& top = frames[i] < 400 ? ground : frames[i] < 480 ? afterResume : afterNewPress;
            top = std::min(top, tops[i]);
        }
        ASSERT_LT(ground, 640) << "the runner shows in World1";
        EXPECT_GE(afterResume, ground - 3) << "no jump after the resume: " << testing::PrintToString(tops);
        EXPECT_LT(afterNewPress, ground - 20) << "a new press jumps: " << testing::PrintToString(tops);
    }
}

// A tap of a key: down on the frame, up on the next.
std::string tap(int frame, const std::string& key) {
    return std::to_string(frame) + " key-down " + key + "\n" + std::to_string(frame + 1) + " key-up " + key + "\n";
}

// The sample whose heads-up display pauses the run by itself, World1 standing still (game speed 0:
// its runner stands on the start section's floor, where a jump or a move shows alone). The display's
// event observer "Pause" leads after 2 s, through the display's "Pause" port, to the pause screen
// with "Pause Current World" on; the pause screen's observer "Go" leads after 1.5 s to the screen Go,
// a bare screen over the run, with "Pause Current World" off: the world runs again. Both screens close
// with an animation. A folder below dir; empty when the sample lacks a part.
std::string gameWithPausingObservers(kxtest::TempDir& dir) {
    return kxtest::writeSampleVariant(dir.file("observed"), [](std::vector<std::shared_ptr<KXModel>>& models) {
        const std::shared_ptr<KXModel> world = kxtest::findSampleModel(models, "KXModelScreenScene", "World1");
        const std::shared_ptr<KXModel> hud = kxtest::findSampleModel(models, "KXModelScreen", "HUD");
        const std::shared_ptr<KXModel> pause = kxtest::findSampleModel(models, "KXModelScreen", "Pause");
        const std::shared_ptr<KXModel> pauseNode = kxtest::findSampleModel(models, "KXNodeUI", "Pause");
        if (!world || !hud || !pause || !pauseNode) {
            return false;
        }
        kxsample::Builder::set(world, "Game Speed Min", 0.0);
        kxsample::Builder::set(world, "Game Speed Max", 0.0);
        // A screen that closes with an animation switches from its close's timer, after the frame's
        // world update.
        kxsample::Builder::set(hud, "Close Animation Frames", "6");
        kxsample::Builder::set(pause, "Close Animation Frames", "6");
        kxsample::Builder b;
        const std::shared_ptr<KXModel> pausing = b.place(hud, "KXModelObjectEventObserver", "Pause", 0, 0);
        kxsample::Builder::set(pausing, "Event Type", "kTimeout");
        kxsample::Builder::set(pausing, "Time", 2000.0);
        kxsample::Builder::set(pausing, "Pause Current World", "1");
        const std::shared_ptr<KXModel> going = b.place(pause, "KXModelObjectEventObserver", "Go", 0, 0);
        kxsample::Builder::set(going, "Event Type", "kTimeout");
        kxsample::Builder::set(going, "Time", 1500.0);
        kxsample::Builder::set(going, "Pause Current World", "0");
        const std::shared_ptr<KXModel> go = b.make("KXModelScreen", "Go");
        kxsample::Builder::set(go, "Key", "Go");
        const std::shared_ptr<KXModel> goNode = b.make("KXNodeUI", "Go");
        kxsample::Builder::child(goNode, go);
        kxsample::Builder::port(pauseNode, "Go", goNode);
        models.insert(models.end(), {pausing, going, go, goNode});
        return true;
    });
}

// The frame on whose update the line was first logged, in a run that taps Z (which acts on nothing)
// on every frame from `first` on: the player logs each key's press, and the frame's events come
// before its update. 0 when the line is missing or the presses are not one line each.
int frameOfLine(const std::string& out, const std::string& line, int first, int taps) {
    const std::size_t at = out.find(line);
    if (at == std::string::npos || countOf(out, "key Down clicked") != static_cast<std::size_t>(taps)) {
        return 0;
    }
    return first - 1 + static_cast<int>(countOf(out.substr(0, at), "key Down clicked"));
}

// An event observer with "Pause Current World" pauses the run at once. Its pause screen first shows
// at frame F (its switch runs on F's update); the keys of frame F still met the heads-up display
// over the running world, those of F + 1 on meet the pause screen. Every key of the run held from
// F + 1, F + 2 or F + 3 (Space, Return, the pad's centre, a controller's A, X and Y; the Up and Left
// arrows and the pad's up and left) across the resume by Escape neither jumps nor moves the runner;
// Return pressed after the resume jumps. The other way, the Go screen's switch unpauses the run at
// frame G, and Space on G + 1, the first key over the resumed run, jumps. F and G are read from a
// run's log; the screenshots of the runs with keys show that the screens change there. The old
// player applied a switch's pause to the run at the world's next update, which for a switch at the
// end of a close animation came a frame late: the keys of F + 1 jumped the runner at the resume,
// and those of G + 1 were lost.
TEST_F(KxplayerKeyActions, ARunPausedByAnObserverHearsNoKeyFromTheFirstFrameOfItsPauseScreen) {
    const std::string game = gameWithPausingObservers(dir);
    ASSERT_FALSE(game.empty());
    const std::string play = "300 touch-begin 1 568 320\n302 touch-end 1 568 320\n";
    const kxtest::Rgb backGreen{60, 170, 80};

    constexpr int kFirstTap = 330;
    constexpr int kLastTap = 640;
    std::string taps = play;
    for (int frame = kFirstTap; frame <= kLastTap; ++frame) {
        taps += std::to_string(frame) + " key-down Z\n" + std::to_string(frame) + " key-up Z\n";
    }
    dir.write("watch.txt", taps);
    const PlayerRun watch = runPlayer(dir, dir.path(), {"--headless", "--frames", std::to_string(kLastTap + 1),
                                                        "--input", dir.file("watch.txt"), game});
    ASSERT_EQ(watch.status, 0) << watch.err;
    const int taken = kLastTap - kFirstTap + 1;
    const int pauseAt = frameOfLine(watch.out, "Screen On Enter: Pause", kFirstTap, taken);
    const int goAt = frameOfLine(watch.out, "Screen On Enter: Go", kFirstTap, taken);
    ASSERT_GT(pauseAt, kFirstTap) << watch.out;
    ASSERT_GT(goAt, pauseAt + 30) << watch.out;

    // Plays the script with screenshots of the frames; the runner's box in each (its colour in the
    // left half) and whether the pause screen's Back button shows.
    struct Shot {
        kxtest::Box runner;
        bool pauseScreen = false;
    };
    auto playWithShots = [&](const std::string& name, const std::string& script, const std::vector<int>& frames) {
        dir.write(name + ".txt", play + script);
        std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(frames.back() + 1), "--input",
                                              dir.file(name + ".txt")};
        for (const int frame : frames) {
            arguments.insert(arguments.end(), {"--screenshot", std::to_string(frame) + ":" +
                                                                   dir.file(name + std::to_string(frame) + ".png")});
        }
        arguments.push_back(game);
        const PlayerRun run = runPlayer(dir, dir.path(), arguments);
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        std::map<int, Shot> shots;
        for (const int frame : frames) {
            const Screenshot shot(dir.file(name + std::to_string(frame) + ".png"));
            EXPECT_TRUE(shot.ok()) << name << ": no screenshot of frame " << frame;
            if (shot.ok()) {
                shots[frame] = {kxtest::boxOf(shot, kRunner, 0, 0, 568, 640, 10),
                                shot.count(518, 240, 618, 280, backGreen) > 1000};
            }
        }
        return shots;
    };
    auto span = [](int from, int to, int step) {
        std::vector<int> frames;
        for (int frame = from; frame <= to; frame += step) {
            frames.push_back(frame);
        }
        return frames;
    };

    // The pause screen's first frames, and the resume.
    const int f = pauseAt;
    const int resume = f + 10;
    std::string held;
    for (const char* key : {"Space", "Return", "23", "96", "99", "100"}) {
        held += std::to_string(f + 1) + " key-down " + key + "\n";
    }
    for (const char* key : {"Up", "Left"}) {
        held += std::to_string(f + 2) + " key-down " + key + "\n";
    }
    for (const char* key : {"19", "21"}) {
        held += std::to_string(f + 3) + " key-down " + key + "\n";
    }
    held += tap(resume, "Escape");
    for (const char* key : {"Space", "Return", "23", "96", "99", "100", "Up", "Left", "19", "21"}) {
        held += std::to_string(resume + 4) + " key-up " + key + "\n";
    }
    held += std::to_string(resume + 32) + " key-down Return\n" + std::to_string(resume + 42) + " key-up Return\n";
    std::vector<int> frames = {f - 6, f - 1, f};
    for (const std::vector<int>& more : {span(resume + 2, resume + 30, 4), span(resume + 34, resume + 62, 4)}) {
        frames.insert(frames.end(), more.begin(), more.end());
    }
    std::map<int, Shot> shots = playWithShots("paused", held, frames);
    ASSERT_EQ(shots.size(), frames.size());
    EXPECT_FALSE(shots[f - 1].pauseScreen);
    EXPECT_TRUE(shots[f].pauseScreen) << "the pause screen shows first at frame " << f;
    const kxtest::Box before = shots[f - 6].runner;
    ASSERT_FALSE(before.empty()) << "the runner shows in World1";
    int highestAfterNewPress = 640;
    for (const int frame : frames) {
        const kxtest::Box& runner = shots[frame].runner;
        if (frame > resume + 32) {
            highestAfterNewPress = std::min(highestAfterNewPress, runner.empty() ? 640 : runner.y0);
        } else if (frame > resume) {
            EXPECT_FALSE(shots[frame].pauseScreen) << frame;
            EXPECT_NEAR(runner.y0, before.y0, 3) << "no jump at frame " << frame;
            EXPECT_NEAR(runner.x0, before.x0, 3) << "no move at frame " << frame;
        }
    }
    EXPECT_LT(highestAfterNewPress, before.y0 - 20) << "a new press after the resume jumps";

    // The run unpaused by the Go screen's switch hears the key of the next frame.
    const int g = goAt;
    frames = {f - 6, g - 1, g};
    const std::vector<int> after = span(g + 2, g + 30, 4);
    frames.insert(frames.end(), after.begin(), after.end());
    shots = playWithShots(
        "resumed", std::to_string(g + 1) + " key-down Space\n" + std::to_string(g + 11) + " key-up Space\n", frames);
    ASSERT_EQ(shots.size(), frames.size());
    EXPECT_TRUE(shots[g - 1].pauseScreen);
    EXPECT_FALSE(shots[g].pauseScreen) << "the Go screen shows first at frame " << g;
    int highest = 640;
    for (const int frame : after) {
        highest = std::min(highest, shots[frame].runner.empty() ? 640 : shots[frame].runner.y0);
    }
    EXPECT_LT(highest, shots[f - 6].runner.y0 - 20) << "Space on the first frame over the resumed run jumps";
}

// A key's release acts only where its press went down, and only on what that press held: R's release
// on another screen opens no panel, R held while the highlight passes over Reset still opens one on
// its release, and Escape (or a controller's B) held while the runner dies does not restart the run
// from the game-over screen that came meanwhile.
TEST_F(KxplayerKeyActions, AReleaseActsOnlyWhereItsPressWentDown) {
    const struct {
        const char* name;
        std::string script;
        int frames;
        std::size_t panels;
        std::vector<std::string> lines;
    } cases[] = {
        {"down in the shop, up on the menu over Reset",
         tap(305, "Down") + tap(310, "Return") + "340 key-down R\n" + tap(350, "Escape") + tap(385, "Down") +
             tap(390, "Down") + tap(395, "Left") + "420 key-up R\n" +
             "440 alert-answer Cancel\n",
         470, 0, {"Screen On Enter: Shop", "Screen On Enter: Menu", "selected button pos: 568.000000 120.000000"}},
        {"held while the highlight passes over Reset",
         tap(305, "Down") + tap(310, "Down") + "320 key-down R\n" + tap(330, "Left") +
             tap(340, "Left") + "360 key-up R\n" + "380 alert-answer Cancel\n",
         400, 1, {"selected button pos: 568.000000 120.000000", "selected button pos: 240.000000 60.000000",
                  "alert Warning: Reset all progress?"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string name = "release-" + std::to_string(&item - cases) + ".txt";
        dir.write(name, item.script);
        const PlayerRun run = runPlayer(dir, dir.path(),
                                        {"--headless", "--frames", std::to_string(item.frames), "--input",
                                         dir.file(name), kxtest::sampleGameFolder()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(linesInOrder(run.out, item.lines)) << run.out;
        EXPECT_EQ(countOf(run.out, "alert Warning: Reset all progress?"), item.panels) << run.out;
    }
    for (const char* back : {"Escape", "97"}) {
        SCOPED_TRACE(back);
        dir.write("death.txt", tap(300, "Down") + tap(305, "Up") + tap(310, "Return") + "470 key-down " + back +
                                   "\n600 key-up " + back + "\n");
        const PlayerRun run = runPlayer(
            dir, dir.path(), {"--headless", "--frames", "700", "--input", dir.file("death.txt"), kxtest::sampleGameFolder()});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::size_t over = run.out.find("Screen On Enter: GameOver");
        ASSERT_NE(over, std::string::npos) << "the runner died with the key held\n" << run.out;
        const std::string after = run.out.substr(over);
        EXPECT_EQ(countOf(after, "Screen On Enter: HUD"), 0u) << "no restart\n" << run.out;
        EXPECT_EQ(countOf(after, "key back clicked"), 0u) << run.out;
    }
}

// Reset given an "Interval" hides once pressed: Return pressed again on it, still highlighted, or
// R, its key, does nothing, so one panel in all.
TEST_F(KxplayerKeyActions, KeysNeverPressAHiddenButton) {
    const std::string game = gameWithReset("interval", [](const std::shared_ptr<KXModel>& model) {
        kxsample::Builder::set(model, "Interval", 1.0);
    });
    ASSERT_FALSE(game.empty());
    for (const char* key : {"Return", "R"}) {
        SCOPED_TRACE(key);
        dir.write("interval.txt", tap(305, "Down") + tap(310, "Down") + tap(315, "Left") +
                                      tap(330, key) + "345 alert-answer Cancel\n" + tap(360, key) +
                                      "375 alert-answer Cancel\n" + tap(390, key) + "405 alert-answer Cancel\n");
        const PlayerRun run =
            runPlayer(dir, dir.path(), {"--headless", "--frames", "430", "--input", dir.file("interval.txt"), game});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(linesInOrder(run.out, {"selected button pos: 568.000000 120.000000",
                                           "alert Warning: Reset all progress?"}))
            << run.out;
        EXPECT_EQ(countOf(run.out, "alert Warning"), 1u) << run.out;
    }
}

// The signal lamps of World1 hop with a lit lens while HOP is held. A finger on HOP keeps them
// hopping while the arrows move the highlight on and off HOP; HOP held by the highlight alone is let
// go when its heads-up display goes (P pauses, Escape resumes): the lamps are green afterwards.
TEST_F(KxplayerKeyActions, TheHighlightNeitherTakesAFingersPressNorKeepsOneWhenItsScreenGoes) {
    const kxtest::Rgb lit{255, 230, 60};
    const kxtest::Rgb green{60, 230, 90};
    const std::string start = tap(300, "Down") + tap(305, "Up") + tap(310, "Return");
    const struct {
        const char* name;
        std::string script;
        bool hopping;
    } cases[] = {
        {"finger", start + "330 touch-begin 7 946 468\n" + tap(340, "Down") + tap(350, "Up") + tap(360, "Up") +
                       "420 touch-end 7 946 468\n",
         true},
        {"highlight", start + tap(320, "Down") + tap(325, "Up") + tap(340, "P") + tap(380, "Escape"), false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string name = std::string("hop-") + item.name;
        dir.write(name + ".txt", item.script);
        const int frame = item.hopping ? 400 : 500;
        const PlayerRun run = runPlayer(dir, dir.path(),
                                        {"--headless", "--frames", std::to_string(frame + 1), "--input",
                                         dir.file(name + ".txt"), "--screenshot",
                                         std::to_string(frame) + ":" + dir.file(name + ".png"), kxtest::sampleGameFolder()});
        ASSERT_EQ(run.status, 0) << run.err;
        const Screenshot shot(dir.file(name + ".png"));
        ASSERT_TRUE(shot.ok());
        // The sky left of the heads-up display's buttons.
        const int litPixels = shot.count(0, 0, 880, 400, lit);
        const int greenPixels = shot.count(0, 0, 880, 400, green);
        if (item.hopping) {
            EXPECT_GT(litPixels, 0) << "the finger still holds HOP";
            EXPECT_EQ(greenPixels, 0);
        } else {
            EXPECT_EQ(litPixels, 0) << "nobody holds HOP";
            EXPECT_GT(greenPixels, 0) << "a lamp is in view";
        }
    }
}

} // namespace
