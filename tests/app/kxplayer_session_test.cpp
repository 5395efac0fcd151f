// The real player plays the sample game headless from a scripted input file: launch, loading behind
// the loading screen, the menu, a play of World1 with jumps, pause and back, death and the game-over
// screen, a restart, entering the background and coming back; a second run reads the progress back.
// The sample's window is 1136 x 640 pixels, one pixel per design point; touches and screenshot pixels
// are counted from the top left.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXArchiveSettings.h"
#include "engine/platform/SGDecodedImage.h"
#include "engine/store/SGUserDefaultStore.h"
#include "engine/platform/image/SGPNGImageDecoder.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleGame.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::countOf;
using kxtest::differingPixels;
using kxtest::linesInOrder;
using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::runPlayer;
using kxtest::storedBestDistance;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

// Loading ends well before frame 300: the taps come after it.
const char* const kSession =
    "# Play on the menu\n"
    "300 touch-begin 1 568 320\n"
    "302 touch-end 1 568 320\n"
    "# two jumps\n"
    "340 touch-begin 2 996 560\n"
    "342 touch-end 2 996 560\n"
    "380 touch-begin 2 996 560\n"
    "382 touch-end 2 996 560\n"
    "# Boost held (the signal lamps hop), then Switch off and on again\n"
    "344 touch-begin 5 946 468\n"
    "362 touch-end 5 946 468\n"
    "396 touch-begin 6 1046 468\n"
    "398 touch-end 6 1046 468\n"
    "410 touch-begin 6 1046 468\n"
    "412 touch-end 6 1046 468\n"
    "# pause, then back\n"
    "420 touch-begin 3 996 60\n"
    "422 touch-end 3 996 60\n"
    "470 touch-begin 3 568 260\n"
    "472 touch-end 3 568 260\n"
    "# the runner meets the foe; restart from the game-over screen\n"
    "650 touch-begin 4 568 340\n"
    "652 touch-end 4 568 340\n"
    "# into the background while playing, and back\n"
    "700 enter-background\n"
    "760 become-active\n";

using kxtest::near;
using kxtest::Rgb;
using Screenshot = kxtest::SampleShot;

const Rgb kBlack{0, 0, 0};
const Rgb kBarFill{191, 191, 191};
const Rgb kGreenButton{60, 170, 80};
const Rgb kBlueButton{60, 110, 200};
const Rgb kLogo{255, 200, 60};
const Rgb kSky{106, 170, 233};

// The signal lamps high in World1's sky: their housing and the colours of their lens.
const Rgb kLampHousing{75, 75, 90};
const Rgb kLampGreen{60, 230, 90};
const Rgb kLampRed{235, 50, 40};
const Rgb kLampLit{255, 230, 60};

// The mean row of a colour's pixels in the world's sky left of the HUD's buttons; -1 when it does
// not show there.
double skyRowOf(const kxtest::Screenshot& shot, const Rgb& colour) {
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 880; ++x) {
            if (kxtest::sameColour(shot.at(x, y), colour, 12)) {
                sum += y;
                ++count;
            }
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : -1.0;
}

class KxplayerSession : public kxtest::SamplePlayerTest {};

TEST_F(KxplayerSession, LoadingRunsOneStepPerDrawnFrameFromTheLoadingScreensTenthFrame) {
    const PlayerRun run = runPlayer(dir, dir.path(), {"--headless", "--frames", "60", kSample});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t launched = run.out.find("[KXPAppDelegate] loading time: ");
    ASSERT_NE(launched, std::string::npos) << run.out;
    // Frames 10 to 60 each ran one step, and each step read one entry.
    EXPECT_EQ(countOf(run.out.substr(launched), "load data("), 51u) << run.out;
    EXPECT_EQ(run.out.find("End loading XML"), std::string::npos);
    // Nothing is saved before the game has loaded.
    EXPECT_EQ(stored("KXP_Scores"), "(absent)");
}

TEST_F(KxplayerSession, PlaysTheSampleThroughAWholeSessionAndASecondRunReadsTheBestDistanceBack) {
    dir.write("session.txt", kSession);
    const PlayerRun run =
        runPlayer(dir, dir.path(),
                  {"--headless", "--frames", "800", "--input", dir.file("session.txt"), "--screenshot",
                   "5:loading-start.png", "--screenshot", "60:loading.png", "--screenshot", "250:menu.png",
                   "--screenshot", "330:play.png", "--screenshot", "352:hop.png", "--screenshot",
                   "404:switched.png", "--screenshot", "416:on.png", "--screenshot", "620:over.png",
                   "--screenshot", "740:background.png", "--screenshot", "790:paused.png", kSample});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string& log = run.out;

    EXPECT_TRUE(linesInOrder(log, {
                                      "[KXPAppDelegate] game loading: start",
                                      "[KXPAppDelegate] device orientation: 1",
                                      "[KXPAppDelegate] screen adjustment: 3",
                                      "[KXPAppDelegate] screen size: 1136.000000 640.000000",
                                      "End loading XML",
                                      "loading complete",
                                      "Start Atlas loading",
                                      "loading screens",
                                      "Screen On Enter: Menu",
                                      "Screen On Exit: Menu",
                                      "Screen On Enter: HUD",
                                      "Screen On Enter: Pause",
                                      "Screen On Exit: Pause",
                                      "Screen On Enter: HUD",
                                      "[KXPObjectEventObserver] Got Game OVER in observer",
                                      "Screen On Enter: GameOver",
                                      "Screen On Exit: GameOver",
                                      "Screen On Enter: HUD",
                                      "[KXPAppDelegate] send game to pause",
                                      "Screen On Enter: Pause",
                                      "[KXPSettingsController] - save",
                                      "[KXPSettingsController] - load",
                                  }))
        << log;
    // The launch time follows the start line, as a number of seconds.
    const std::size_t time = log.find("[DARidevi] - [KXPAppDelegate] loading time: ");
    ASSERT_NE(time, std::string::npos) << log;
    EXPECT_LT(log.find("[KXPAppDelegate] game loading: start"), time);
    const std::string seconds = log.substr(time + 44, log.find('\n', time) - time - 44);
    char* end = nullptr;
    const double value = std::strtod(seconds.c_str(), &end);
    EXPECT_TRUE(end != seconds.c_str() && *end == '\0' && value >= 0.0) << seconds;
    // The game-over switch is asked for once, and leads where the graph says.
    EXPECT_EQ(countOf(log, "Got Game OVER in observer"), 1u) << log;
    EXPECT_EQ(log.find("no connection for"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR! Failed to find ScreenScene"), std::string::npos);
    EXPECT_EQ(log.find(KXArchiveSettings::keyText()), std::string::npos);

    // The stored progress: the play's distance as World1's best, the checkpoints and the lock states.
    const std::string scores = stored("KXP_Scores");
    const std::string best = storedBestDistance(scores, "World1");
    ASSERT_FALSE(best.empty()) << scores;
    EXPECT_GT(std::strtod(best.c_str(), nullptr), 100.0) << scores;
    EXPECT_NE(stored("PKX_Checkpoints").find("World1:"), std::string::npos);
    EXPECT_NE(stored("KXP_LockStates"), "(absent)");

    struct Probe {
        const char* shot;
        int x;
        int y;
        Rgb colour;
        const char* what;
        // The pixel must not have that colour (what is behind it belongs to the world).
        bool absent = false;
    };
    const std::vector<Probe> probes = {
        {"loading-start.png", 380, 440, kBlack, "the loading bar is empty before the first step"},
        {"loading.png", 380, 440, kBarFill, "the loading bar fills as the steps go"},
        {"loading.png", 700, 440, kBlack, "but not yet to its end"},
        {"menu.png", 650, 320, kGreenButton, "the menu's Play button, right of its centred name"},
        {"menu.png", 650, 420, kBlueButton, "the menu's Shop button"},
        {"menu.png", 568, 125, kLogo, "the menu's title plate, above its title"},
        {"play.png", 100, 100, kSky, "the world's sky"},
        {"play.png", 1050, 560, kGreenButton, "the HUD's Jump button"},
        {"play.png", 1050, 60, kBlueButton, "the HUD's Pause button"},
        {"over.png", 650, 340, kGreenButton, "the game-over screen's Restart button, right of its name"},
        {"over.png", 650, 440, kBlueButton, "the game-over screen's Menu button"},
        {"over.png", 100, 100, kSky, "the world stays under the game-over screen"},
        {"over.png", 1050, 560, kGreenButton, "the HUD's Jump button has gone", true},
        {"background.png", 100, 100, kBlack, "nothing is drawn in the background"},
        {"paused.png", 650, 260, kGreenButton, "back in front: the pause screen's Back button"},
        {"paused.png", 100, 100, kSky, "over the paused world"},
    };
    for (const Probe& probe : probes) {
        const Screenshot shot(dir.file(probe.shot));
        ASSERT_TRUE(shot.ok()) << probe.shot;
        const ::testing::AssertionResult match = near(shot.at(probe.x, probe.y), probe.colour);
        if (probe.absent) {
            EXPECT_FALSE(match) << probe.shot << ": " << probe.what;
        } else {
            EXPECT_TRUE(match) << probe.shot << ": " << probe.what;
        }
    }

    // Boost and Switch act on World1's signal lamps: held, Boost makes them hop with their lens lit;
    // Switch turned off shows them red until it is turned on again. Each shot shows one at least.
    const Screenshot play(dir.file("play.png"));
    const Screenshot hop(dir.file("hop.png"));
    const Screenshot switched(dir.file("switched.png"));
    const Screenshot on(dir.file("on.png"));
    ASSERT_TRUE(play.ok() && hop.ok() && switched.ok() && on.ok());
    const double resting = skyRowOf(play, kLampHousing);
    ASSERT_GT(resting, 0.0) << "a signal lamp shows in the sky";
    EXPECT_GT(skyRowOf(play, kLampGreen), 0.0) << "green while Switch is on";
    EXPECT_LT(skyRowOf(play, kLampRed), 0.0);
    EXPECT_LT(skyRowOf(play, kLampLit), 0.0) << "unlit before Boost";
    const double hopping = skyRowOf(hop, kLampHousing);
    EXPECT_GT(hopping, 0.0);
    EXPECT_LT(hopping, resting - 20.0) << "Boost held lifts the lamps";
    EXPECT_GT(skyRowOf(hop, kLampLit), 0.0) << "their lens lit while they hop";
    EXPECT_GT(skyRowOf(switched, kLampRed), 0.0) << "Switch off turns the lamps red";
    EXPECT_LT(skyRowOf(switched, kLampGreen), 0.0);
    EXPECT_NEAR(skyRowOf(switched, kLampHousing), resting, 2.0) << "back in place after the hop";
    EXPECT_GT(skyRowOf(on, kLampGreen), 0.0) << "Switch on again: green";
    EXPECT_LT(skyRowOf(on, kLampRed), 0.0);
    // The Switch plate (opaque, 96 x 72 round the screen point 1046, 468) shows no position of its
    // own, so it must not wear a lamp's lens colour: off and on, untouched, it looks the same.
    for (const Screenshot* shot : {&switched, &on}) {
        EXPECT_EQ(shot->count(999, 433, 1093, 503, kLampGreen) + shot->count(999, 433, 1093, 503, kLampRed), 0);
    }
    EXPECT_EQ(differingPixels(switched, on, 999, 433, 1093, 503), 0);

    // A second run plays briefly and goes to the background: the best distance it saves is the one
    // the first run stored, read back at the end of its loading.
    dir.write("second.txt",
              "300 touch-begin 1 568 320\n"
              "302 touch-end 1 568 320\n"
              "340 enter-background\n");
    const PlayerRun second =
        runPlayer(dir, dir.path(), {"--headless", "--frames", "360", "--input", dir.file("second.txt"), kSample});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(linesInOrder(second.out, {"[KXPSettingsController] - load complete", "Screen On Enter: HUD",
                                          "[KXPAppDelegate] send game to pause", "[KXPSettingsController] - save"}))
        << second.out;
    EXPECT_EQ(storedBestDistance(stored("KXP_Scores"), "World1"), best);
}

// Runs of the same input from the same (empty) stored progress, all at once, each with its own
// progress and data folders under dir/runN; true when every run exited with status 0.
bool runAtOnce(const kxtest::TempDir& dir, int runs, const std::vector<std::string>& arguments)
{
    std::vector<pid_t> children;
    for (int n = 0; n < runs; ++n) {
        const std::string home = dir.file("run" + std::to_string(n));
        dir.write("run" + std::to_string(n) + "/.keep", "");
        std::vector<std::string> all = {KXPLAYER_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const pid_t child = fork();
        if (child == 0) {
            std::vector<char*> argv;
            for (std::string& argument : all) {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            const int out = open((home + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open((home + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(home.c_str()) != 0) {
                _exit(127);
            }
            setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            setenv("XDG_DATA_HOME", (home + "/share").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            setenv("ALSOFT_DRIVERS", "null", 0);
            execv(argv[0], argv.data());
            _exit(127);
        }
        children.push_back(child);
    }
    bool ok = true;
    for (const pid_t child : children) {
        int status = 0;
        ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

TEST_F(KxplayerSession, TheSameInputFromTheSameProgressGivesTheSameScreenshotsAndLog)
{
    // Play, two jumps, the runner meets the foe and the game-over screen opens; level sections are
    // picked at random along the way.
    dir.write("repeat.txt",
              "300 touch-begin 1 568 320\n"
              "302 touch-end 1 568 320\n"
              "340 touch-begin 2 996 560\n"
              "342 touch-end 2 996 560\n"
              "380 touch-begin 2 996 560\n"
              "382 touch-end 2 996 560\n");
    constexpr int kRuns = 3;
    ASSERT_TRUE(runAtOnce(dir, kRuns,
                          {"--headless", "--frames", "660", "--input", dir.file("repeat.txt"), "--screenshot",
                           "420:play.png", "--screenshot", "660:over.png", kSample}));
    // The memory figures are the process's own; everything else must match to the byte.
    const std::regex memory(R"(\[ mem \] used [0-9.]+ free:[0-9.]+)");
    auto logOf = [&](int n) {
        return std::regex_replace(readWholeFile(dir.file("run" + std::to_string(n) + "/stdout.txt")), memory,
                                  "[ mem ]");
    };
    const std::string first = logOf(0);
    ASSERT_NE(first.find("Got Game OVER in observer"), std::string::npos) << first;
    EXPECT_NE(first.find("[KXPAppDelegate] loading time: 0.000000"), std::string::npos) << first;
    for (int n = 1; n < kRuns; ++n) {
        const std::string run = "run" + std::to_string(n);
        EXPECT_EQ(logOf(n), first) << run;
        EXPECT_EQ(readWholeFile(dir.file(run + "/stderr.txt")), readWholeFile(dir.file("run0/stderr.txt"))) << run;
        for (const char* shot : {"play.png", "over.png"}) {
            const std::string bytes = readWholeFile(dir.file(run + "/" + shot));
            EXPECT_FALSE(bytes.empty()) << run << " " << shot;
            EXPECT_TRUE(bytes == readWholeFile(dir.file(std::string("run0/") + shot))) << run << " " << shot;
        }
    }
}

} // namespace

namespace {

// The sample with a start section as wide as the generation horizon (its last floor stretched to the
// edge), written under the folder: a restart places that section and fills the horizon without
// running a frame. Returns the game's folder.
std::string writeWideStartGame(const kxtest::TempDir& dir) {
    const std::vector<std::shared_ptr<KXModel>> models = kxsample::SampleGame::build();
    for (const std::shared_ptr<KXModel>& model : models) {
        if (std::string(model->className()) == "KXModelLevelSection" && model->name() == "Start") {
            kxsample::Builder::set(model, "Width", 1400.0);
            const kxsample::Model last = kxsample::Builder::childNamed(model, "Floor 5");
            kxsample::Builder::setPoint(last, "Scale", 2.0, 1.0);
        }
    }
    kxtools::ArchiveWriter writer;
    writer.addModels(models);
    const std::string data = dir.file("wide/data");
    std::filesystem::create_directories(data);
    writer.writeArchive(data + "/data.pkg");
    kxsample::SampleGame::writeResources(data);
    return dir.file("wide");
}

// The game-over screen comes through the HUD's "End" observer with the world paused under it; its
// Restart (14) starts the world again from the beginning: the runner runs, the distance shown grows
// and the Pause button opens the pause screen.
TEST_F(KxplayerSession, RetryAfterGameOverRunsTheWorldAgainAndPauseStillWorks) {
    const std::string game = writeWideStartGame(dir);
    dir.write("retry.txt",
              "300 touch-begin 1 568 320\n"
              "302 touch-end 1 568 320\n"
              "# the runner meets the foe; Restart on the game-over screen\n"
              "700 touch-begin 4 568 340\n"
              "702 touch-end 4 568 340\n"
              "# Pause on the HUD\n"
              "830 touch-begin 3 996 60\n"
              "832 touch-end 3 996 60\n");
    const PlayerRun run = runPlayer(dir, dir.path(),
                                    {"--headless", "--frames", "850", "--input", dir.file("retry.txt"), "--screenshot",
                                     "690:over.png", "--screenshot", "750:early.png", "--screenshot", "820:later.png",
                                     "--screenshot", "848:paused.png", game});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& log = run.out;
    EXPECT_TRUE(linesInOrder(log, {"[KXPObjectEventObserver] Got Game OVER in observer", "Screen On Enter: GameOver",
                                   "Screen On Exit: GameOver", "Screen On Enter: HUD", "Screen On Enter: Pause"}))
        << log;

    const Screenshot over(dir.file("over.png"));
    const Screenshot early(dir.file("early.png"));
    const Screenshot later(dir.file("later.png"));
    const Screenshot paused(dir.file("paused.png"));
    ASSERT_TRUE(over.ok() && early.ok() && later.ok() && paused.ok());
    EXPECT_TRUE(near(over.at(650, 340), kGreenButton)) << "the game-over screen's Restart button";
    EXPECT_TRUE(near(early.at(1050, 60), kBlueButton)) << "back on the HUD: its Pause button";
    // The world under the HUD moves on, and the HUD's distance (top left) changes with it.
    EXPECT_GT(differingPixels(early, later, 0, 120, 900, 640), 1000) << "the world stands still";
    EXPECT_GT(differingPixels(early, later, 30, 20, 240, 60), 0) << "the distance shown stays the same";
    EXPECT_TRUE(near(paused.at(650, 260), kGreenButton)) << "the pause screen's Back button";
}

// The mean y (from the top) of the runner's body colour (40, 90, 220) in a screenshot; -1 when it
// does not show.
double runnerY(const Screenshot& shot) {
    double sum = 0.0;
    long count = 0;
    for (int y = 0; y < 640; ++y) {
        for (int x = 0; x < 1136; ++x) {
            const Rgb pixel = shot.at(x, y);
            if (pixel.r == 40 && pixel.g == 90 && pixel.b == 220) {
                sum += y;
                ++count;
            }
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : -1.0;
}

// Keys only: Down and Up highlight the menu's Play button (the first arrow highlights it and leaves
// it for Shop, the second comes back) and Enter presses it; in World1 Space jumps,
// Escape pauses and, again, goes back to the run, P (the Pause button's keyboard key) pauses again, and on the pause
// screen Down twice and Enter lead to the menu. R there presses Reset (its keyboard key): the
// alert is answered Cancel and the progress stays. A second run answers OK: the progress is gone.
TEST_F(KxplayerSession, KeysPlayTheSampleAndTheResetAlertIsAnsweredByTheScript) {
    dir.write("keys.txt",
              "300 key-down Down\n301 key-up Down\n"
              "305 key-down Up\n306 key-up Up\n"
              "310 key-down Return\n311 key-up Return\n"
              "# a jump\n"
              "360 key-down Space\n372 key-up Space\n"
              "# Escape pauses, back again (its engine code, 4) goes back to the run, P pauses\n"
              "400 key-down Escape\n401 key-up Escape\n"
              "420 key-down 4\n421 key-up 4\n"
              "440 key-down P\n441 key-up P\n"
              "# Down, Down (the pad's engine code, 20), Enter: Menu\n"
              "460 key-down Down\n461 key-up Down\n"
              "470 key-down 20\n471 key-up 20\n"
              "480 key-down Return\n481 key-up Return\n"
              "# R on the menu, answered Cancel\n"
              "520 key-down R\n521 key-up R\n"
              "530 alert-answer Cancel\n");
    const PlayerRun run = runPlayer(dir, dir.path(),
                                    {"--headless", "--frames", "545", "--input", dir.file("keys.txt"), "--screenshot",
                                     "360:ground.png", "--screenshot", "372:air.png", kSample});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(linesInOrder(run.out, {
                                          "Screen On Enter: Menu",
                                          "hlight button: 12",
                                          "[KXPInputController] - keyPressed: 11",
                                          "button activated",
                                          "Screen On Enter: HUD",
                                          "[KXPScreenScene] - key back clicked",
                                          "Screen On Enter: Pause",
                                          "[KXPScreenScene] - key back clicked",
                                          "Screen On Enter: HUD",
                                          "Screen On Enter: Pause",
                                          "hlight button: 13",
                                          "hlight button: 13",
                                          "button activated",
                                          "Screen On Enter: Menu",
                                          "alert Warning: Reset all progress?",
                                          "alert answered: Cancel",
                                      }))
        << run.out;
    const Screenshot ground(dir.file("ground.png"));
    const Screenshot air(dir.file("air.png"));
    ASSERT_TRUE(ground.ok() && air.ok());
    const double before = runnerY(ground);
    ASSERT_GT(before, 0.0) << "the runner shows in World1";
    EXPECT_LT(runnerY(air), before - 10.0) << "Space made the runner jump";
    const std::string best = storedBestDistance(stored("KXP_Scores"), "World1");
    ASSERT_FALSE(best.empty()) << stored("KXP_Scores");

    dir.write("reset.txt",
              "300 key-down r\n301 key-up r\n"
              "# the game waits for the answer\n"
              "330 alert-answer OK\n");
    const PlayerRun reset =
        runPlayer(dir, dir.path(), {"--headless", "--frames", "340", "--input", dir.file("reset.txt"), kSample});
    ASSERT_EQ(reset.status, 0) << reset.err;
    EXPECT_TRUE(linesInOrder(reset.out, {"[KXPSettingsController] - load complete", "alert Warning: Reset all progress?",
                                         "alert answered: OK", "[KXPSettingsController] - save"}))
        << reset.out;
    EXPECT_EQ(storedBestDistance(stored("KXP_Scores"), "World1"), "") << stored("KXP_Scores");
}

} // namespace
