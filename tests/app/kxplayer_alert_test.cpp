// The real player's alerts: the sample's Reset asks in a panel drawn over the game, which keys,
// presses on its buttons and the script answer; the frames go on with the game paused under it; and
// SIGTERM while it is open ends the player cleanly without answering it. The sample's window is
// 1136 x 640 pixels, one pixel per design point; touches and screenshot pixels count from the top
// left.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/store/SGUserDefaultStore.h"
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
using kxtest::near;
using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::Rgb;
using kxtest::runPlayer;
using kxtest::storedBestDistance;
using Screenshot = kxtest::SampleShot;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

// The panel of a one-line message in the 1136 x 640 window: the panel spans x 188-948 and y 216-424;
// its title row y 240-270 (pixels from the top); the message's line y 290-320; Cancel x 358-558 and
// OK x 578-778, both y 340-400.
const Rgb kPanel{41, 43, 54};
const Rgb kOkButton{51, 115, 204};
const Rgb kCancelButton{77, 84, 102};
const Rgb kTitle{255, 200, 60};
const Rgb kText{255, 255, 255};
// The menu's Play button as it stands, not pressed.
const Rgb kPlayButton{60, 170, 80};
constexpr int kPanelX = 200;
constexpr int kPanelY = 230;
constexpr int kOkX = 590;
constexpr int kCancelX = 370;
constexpr int kButtonY = 345;

// The panel of a one-line message shows in the screenshot: its fill, both buttons, the title's and
// the message's glyphs.
::testing::AssertionResult panelShows(const Screenshot& shot) {
    if (!near(shot.at(kPanelX, kPanelY), kPanel)) {
        return ::testing::AssertionFailure() << "no panel fill";
    }
    if (!near(shot.at(kOkX, kButtonY), kOkButton) || !near(shot.at(kCancelX, kButtonY), kCancelButton)) {
        return ::testing::AssertionFailure() << "no buttons";
    }
    const int title = shot.count(188, 240, 948, 270, kTitle, 6);
    const int message = shot.count(188, 290, 948, 320, kText, 6);
    const int okText = shot.count(578, 340, 778, 400, kText, 6);
    const int cancelText = shot.count(358, 340, 558, 400, kText, 6);
    if (title < 50 || message < 200 || okText < 8 || cancelText < 20) {
        return ::testing::AssertionFailure() << "texts missing: title " << title << ", message " << message
                                             << ", OK " << okText << ", Cancel " << cancelText;
    }
    return ::testing::AssertionSuccess();
}

// The sample with the menu's Reset button moved to the design point (x, y) of the screen named
// screenName ("Menu" or the world's heads-up display "HUD"), written under the folder as "name".
// Returns the game's folder; empty when the sample has no such screens.
std::string writeResetGame(const kxtest::TempDir& dir, const std::string& name, const std::string& screenName,
                           double x, double y) {
    const std::vector<std::shared_ptr<KXModel>> models = kxsample::SampleGame::build();
    std::shared_ptr<KXModel> menu;
    std::shared_ptr<KXModel> screen;
    for (const std::shared_ptr<KXModel>& model : models) {
        if (std::string(model->className()) != "KXModelScreen") {
            continue;
        }
        if (model->name() == "Menu") {
            menu = model;
        }
        if (model->name() == screenName) {
            screen = model;
        }
    }
    if (!menu || !screen) {
        return std::string();
    }
    const kxsample::Model reset = kxsample::Builder::childNamed(menu, "Reset");
    menu->removeChild(reset, true);
    kxsample::Builder::setPoint(reset, "Position", x, y);
    kxsample::Builder::child(screen, reset);
    kxtools::ArchiveWriter writer;
    writer.addModels(models);
    const std::string data = dir.file(name + "/data");
    std::filesystem::create_directories(data);
    writer.writeArchive(data + "/data.pkg");
    kxsample::SampleGame::writeResources(data);
    return dir.file(name);
}

class KxplayerAlert : public kxtest::SamplePlayerTest {};

// Reset (a touch on the menu's Reset button, moved below World2 at pixels (936, 420)) opens the
// panel; Escape answers Cancel and Return OK; presses answer on a button and not beside it. The
// script's one alert-answer line lies beyond the run, so every alert waits for its key or press.
TEST_F(KxplayerAlert, ThePanelShowsAndKeysAndPressesOnItsButtonsAnswerIt) {
    const std::string game = writeResetGame(dir, "menu-reset", "Menu", 936.0, 220.0);
    ASSERT_FALSE(game.empty());
    dir.write("alerts.txt",
              "300 touch-begin 1 936 420\n302 touch-end 1 936 420\n"
              "320 key-down 4\n321 key-up 4\n"
              "340 touch-begin 2 936 420\n342 touch-end 2 936 420\n"
              "350 key-down 23\n351 key-up 23\n"
              "# a press on OK\n"
              "380 touch-begin 3 936 420\n382 touch-end 3 936 420\n"
              "390 touch-begin 4 678 370\n391 touch-end 4 678 370\n"
              "# a press on the title answers nothing, then one on Cancel\n"
              "400 touch-begin 5 936 420\n402 touch-end 5 936 420\n"
              "410 touch-begin 6 568 255\n411 touch-end 6 568 255\n"
              "420 touch-begin 7 458 370\n421 touch-end 7 458 370\n"
              "100000 alert-answer OK\n");
    const PlayerRun run = runPlayer(dir, dir.path(),
                                    {"--headless", "--frames", "430", "--input", dir.file("alerts.txt"),
                                     "--screenshot", "299:menu.png", "--screenshot", "310:open.png", "--screenshot",
                                     "330:closed.png", "--screenshot", "415:title.png", game});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(linesInOrder(run.out, {"alert Warning: Reset all progress?", "alert answered: Cancel",
                                       "alert Warning: Reset all progress?", "alert answered: OK",
                                       "alert Warning: Reset all progress?", "alert answered: OK",
                                       "alert Warning: Reset all progress?", "alert answered: Cancel"}))
        << run.out;
    EXPECT_EQ(countOf(run.out, "alert answered: "), 4u) << run.out;
    EXPECT_EQ(run.out.find("cannot show the alert"), std::string::npos) << run.out;

    const Screenshot menu(dir.file("menu.png"));
    const Screenshot open(dir.file("open.png"));
    const Screenshot closed(dir.file("closed.png"));
    const Screenshot title(dir.file("title.png"));
    ASSERT_TRUE(menu.ok() && open.ok() && closed.ok() && title.ok());
    EXPECT_TRUE(panelShows(open));
    EXPECT_TRUE(panelShows(title)) << "a press on the title leaves the panel open";
    EXPECT_FALSE(near(closed.at(kOkX, kButtonY), kOkButton)) << "the panel is gone after Escape";
    // The menu shows, shaded, around the panel: the Portals button, left of it.
    const Rgb before = menu.at(120, 300);
    const Rgb shaded = open.at(120, 300);
    EXPECT_GT(before.r + before.g + before.b, 60);
    EXPECT_LT(shaded.r + shaded.g + shaded.b, (before.r + before.g + before.b) / 2 + 6);
}

// While the panel is open over a running world the frames go on, drawing it over a world that
// stands still; after the script's Cancel the world moves on.
TEST_F(KxplayerAlert, FramesGoOnWithThePanelOverAWorldThatStandsStill) {
    // Reset at the top middle of the HUD: pixels (568, 80).
    const std::string game = writeResetGame(dir, "hud-reset", "HUD", 568.0, 560.0);
    ASSERT_FALSE(game.empty());
    dir.write("hud.txt",
              "300 touch-begin 1 568 320\n302 touch-end 1 568 320\n"
              "400 touch-begin 5 568 80\n402 touch-end 5 568 80\n"
              "450 alert-answer Cancel\n");
    const PlayerRun run = runPlayer(dir, dir.path(),
                                    {"--headless", "--frames", "500", "--input", dir.file("hud.txt"), "--screenshot",
                                     "370:run1.png", "--screenshot", "399:run2.png", "--screenshot", "410:open1.png",
                                     "--screenshot", "440:open2.png", "--screenshot", "470:on1.png", "--screenshot",
                                     "499:on2.png", game});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(linesInOrder(run.out, {"Screen On Enter: HUD", "alert Warning: Reset all progress?",
                                       "alert answered: Cancel"}))
        << run.out;
    const Screenshot run1(dir.file("run1.png"));
    const Screenshot run2(dir.file("run2.png"));
    const Screenshot open1(dir.file("open1.png"));
    const Screenshot open2(dir.file("open2.png"));
    const Screenshot on1(dir.file("on1.png"));
    const Screenshot on2(dir.file("on2.png"));
    ASSERT_TRUE(run1.ok() && run2.ok() && open1.ok() && open2.ok() && on1.ok() && on2.ok());
    EXPECT_GT(differingPixels(run1, run2, 0, 120, 1136, 640), 1000) << "the world moves before the alert";
    EXPECT_TRUE(panelShows(open1));
    EXPECT_TRUE(panelShows(open2));
    EXPECT_EQ(differingPixels(open1, open2, 0, 0, 1136, 640), 0) << "the world moved under the panel";
    EXPECT_FALSE(near(on1.at(kOkX, kButtonY), kOkButton)) << "the panel is gone after the answer";
    EXPECT_GT(differingPixels(on1, on2, 0, 120, 1136, 640), 1000) << "the world moves again after the answer";
}

// Nothing reaches the sample's menu while a panel is open, keys only but one touch: Return answers
// the lock's "Not enough coins ..." and its release does not press WORLD 3 again; Right and the
// Escape that cancels the reset panel are released without moving the highlight or going back; a touch on
// Play held when R opens the panel is cancelled, so its end and the release of the Return that
// answers OK start nothing. Every key-up that reaches the game logs "key UP clicked".
TEST_F(KxplayerAlert, NoKeyOrTouchReachesTheGameWhileThePanelIsOpen) {
    dir.write("keys.txt",
              "# Down highlights Play and leaves it for Shop, Down again WORLD 3 (5 coins, none owned),\n"
              "# Return presses it\n"
              "304 key-down Down\n305 key-up Down\n"
              "308 key-down Down\n309 key-up Down\n312 key-down Return\n313 key-up Return\n"
              "330 key-down Return\n332 key-up Return\n"
              "# R asks to reset; Right and Escape while it is open\n"
              "360 key-down R\n361 key-up R\n370 key-down Right\n371 key-up Right\n"
              "380 key-down Escape\n382 key-up Escape\n"
              "# a touch on Play, then R; the touch ends under the panel, Return answers OK\n"
              "400 touch-begin 1 568 320\n402 key-down R\n403 key-up R\n410 touch-end 1 568 320\n"
              "420 key-down Return\n422 key-up Return\n"
              "100000 alert-answer OK\n");
    const PlayerRun run = runPlayer(dir, dir.path(),
                                    {"--headless", "--frames", "460", "--input", dir.file("keys.txt"),
                                     "--screenshot", "459:menu.png", kSample});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(linesInOrder(run.out, {"alert Warning: Not enough coins — collect more and try again.", "alert answered: OK",
                                       "alert Warning: Reset all progress?", "alert answered: Cancel",
                                       "alert Warning: Reset all progress?", "alert answered: OK"}))
        << run.out;
    EXPECT_EQ(countOf(run.out, "alert Warning: "), 3u) << run.out;
    // Down, Down and the first Return: nothing released while or after a panel was open, and R is
    // the Reset button's alone.
    EXPECT_EQ(countOf(run.out, "key UP clicked"), 3u) << run.out;
    EXPECT_EQ(countOf(run.out, "keyPressed: 15"), 0u) << "Right moved the highlight behind the panel";
    EXPECT_EQ(countOf(run.out, "keyPressed: 11"), 1u) << run.out;
    EXPECT_EQ(countOf(run.out, "key Back"), 0u) << "Escape's release went back";
    EXPECT_EQ(countOf(run.out, "Screen On Exit: Menu"), 0u) << run.out;
    const Screenshot menu(dir.file("menu.png"));
    ASSERT_TRUE(menu.ok());
    EXPECT_FALSE(near(menu.at(kOkX, kButtonY), kOkButton)) << "a panel is still open";
    EXPECT_TRUE(near(menu.at(490, 300), kPlayButton)) << "Play stays pressed: its touch was not cancelled";
}

// SIGTERM while the panel is open: the player ends with status 0 at once, the alert unanswered (its
// callback never runs) and the progress of an earlier run kept.
TEST_F(KxplayerAlert, SigtermWhileThePanelIsOpenEndsThePlayerWithoutAnAnswer) {
    const std::string game = writeResetGame(dir, "menu-reset", "Menu", 936.0, 220.0);
    ASSERT_FALSE(game.empty());
    // An earlier run stores World1's best distance: the runner meets the foe.
    dir.write("play.txt", "300 touch-begin 1 568 320\n302 touch-end 1 568 320\n");
    const PlayerRun play =
        runPlayer(dir, dir.path(), {"--headless", "--frames", "760", "--input", dir.file("play.txt"), game});
    ASSERT_EQ(play.status, 0) << play.err;
    const std::string best = storedBestDistance(stored("KXP_Scores"), "World1");
    ASSERT_FALSE(best.empty()) << stored("KXP_Scores");

    // Paced frames without a limit; the screenshot marks the alert's being open. The only answer
    // lies far beyond the run.
    dir.write("reset.txt", "200 touch-begin 1 936 420\n202 touch-end 1 936 420\n100000 alert-answer OK\n");
    const std::string outPath = dir.file("term-out.txt");
    const std::string marker = dir.file("open.png");
    // Some frames more with the panel open, then the signal.
    const std::string later = dir.file("later.png");
    const std::vector<std::string> arguments = {KXPLAYER_PATH, "--headless", "--input", dir.file("reset.txt"),
                                                "--screenshot", "230:" + marker, "--screenshot", "248:" + later, game};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FILE* out = std::freopen(outPath.c_str(), "w", stdout);
        FILE* err = std::freopen(dir.file("term-err.txt").c_str(), "w", stderr);
        if (out == nullptr || err == nullptr) {
            _exit(127);
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    auto waitFor = [child](std::chrono::seconds limit, int& status) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        pid_t done = 0;
        while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done == child;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(later) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool opened = std::filesystem::exists(marker) && std::filesystem::exists(later);
    kill(child, SIGTERM);
    int status = 0;
    const bool ended = waitFor(std::chrono::seconds(60), status);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    const std::string out = readWholeFile(outPath);
    ASSERT_TRUE(opened) << out;
    ASSERT_TRUE(ended) << "the player did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << readWholeFile(dir.file("term-err.txt"));
    const Screenshot shot(marker);
    ASSERT_TRUE(shot.ok());
    EXPECT_TRUE(panelShows(shot));
    EXPECT_TRUE(linesInOrder(out, {"alert Warning: Reset all progress?"})) << out;
    EXPECT_EQ(out.find("alert answered"), std::string::npos) << out;
    EXPECT_EQ(storedBestDistance(stored("KXP_Scores"), "World1"), best) << stored("KXP_Scores");
}

} // namespace
