// The real player's window follows the game: a portrait game opens a portrait view in its design
// size; the menu's exit button ends the run orderly, and its fullscreen and windowed buttons store
// the choice, which the next start picks up. Headless runs have no window to switch, so they only
// store the flag and log. Screenshot pixels are counted from the top left.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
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

using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::runPlayer;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

using kxtest::near;
using kxtest::Rgb;
using kxtest::Screenshot;

bool dark(const Rgb& c) {
    return c.r < 80 && c.g < 80 && c.b < 80;
}

const Rgb kGreenButton{60, 170, 80};
const Rgb kLogo{255, 200, 60};

class KxplayerWindow : public kxtest::SamplePlayerTest {
protected:
    // The stored flag: "on", "off" or "(absent)".
    std::string storedFullscreen() {
        sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
        store.load();
        bool value = false;
        return store.boolValue("KXP_fullscreen", value) ? (value ? "on" : "off") : "(absent)";
    }

};

// The sample game described as a portrait game: its resource files are the written sample's (the
// models are built the same way, so their ids match), its archive is written anew.
std::string writePortraitSample(const kxtest::TempDir& dir) {
    const std::string data = dir.file("portrait/data");
    std::filesystem::create_directories(data);
    std::filesystem::copy(kSample + "/data", data, std::filesystem::copy_options::recursive);
    const std::vector<std::shared_ptr<KXModel>> models = kxsample::SampleGame::build();
    for (const std::shared_ptr<KXModel>& model : models) {
        if (std::string(model->className()) == "KXModelGeneralSettings") {
            kxsample::Builder::set(model, "Orientation", "0");
            kxsample::Builder::set(model, "Screen Adjustment", "3");
        }
    }
    kxtools::ArchiveWriter writer;
    writer.addModels(models);
    writer.writeArchive(data + "/data.pkg");
    return dir.file("portrait");
}

TEST_F(KxplayerWindow, APortraitGameDrawsItsDesignInAPortraitView) {
    const std::string game = writePortraitSample(dir);
    const PlayerRun run =
        runPlayer(dir, dir.path(), {"--headless", "--frames", "260", "--screenshot", "250:menu.png", game});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("[GameViewController] view 640 x 1136\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[KXPAppDelegate] device orientation: 0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[KXPAppDelegate] screen size: 640.000000 1136.000000\n"), std::string::npos);
    EXPECT_NE(run.out.find("Screen On Enter: Menu"), std::string::npos) << run.out;

    const Screenshot shot(dir.file("menu.png"));
    ASSERT_TRUE(shot.ok());
    ASSERT_EQ(shot.width(), 640u);
    ASSERT_EQ(shot.height(), 1136u);
    // Design points are pixels, from the bottom left: the Play button at (568, 320) and the title
    // plate at (568, 480) stand where the landscape menu put them, cut by the narrower view.
    EXPECT_TRUE(near(shot.at(625, 1136 - 320), kGreenButton));
    EXPECT_TRUE(near(shot.at(420, 1136 - 480 - 40), kLogo));
    // Above the landscape design's top edge the menu's backdrop shows the plain top of its sky.
    EXPECT_TRUE(near(shot.at(320, 100), Rgb{90, 160, 230}));
}

TEST_F(KxplayerWindow, ExitEndsTheRunOrderlyAndTheFullscreenChoiceIsKeptForTheNextStart) {
    // The menu's bottom corners, 60 points above the bottom: Exit on the left, the fullscreen and
    // windowed switch on the right. Loading ends well before frame 290.
    dir.write("first.txt",
              "300 touch-begin 1 1056 580\n"
              "302 touch-end 1 1056 580\n"
              "320 touch-begin 2 80 580\n"
              "322 touch-end 2 80 580\n");
    const PlayerRun first =
        runPlayer(dir, dir.path(),
                  {"--headless", "--frames", "400", "--input", dir.file("first.txt"), "--screenshot",
                   "290:menu.png", "--screenshot", "310:switched.png", "--screenshot", "390:late.png", kSample});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const std::string& log = first.out;
    const std::size_t switched = log.find("[GameViewController] fullscreen (headless: no window to switch)\n");
    ASSERT_NE(switched, std::string::npos) << log;
    const std::size_t saved = log.find("[KXPSettingsController] - save complete", switched);
    EXPECT_NE(saved, std::string::npos) << log;
    EXPECT_NE(log.find("[kxplayer] exit requested by the game\n", saved), std::string::npos) << log;
    // The run ended at the exit, long before its frame limit.
    EXPECT_TRUE(readWholeFile(dir.file("late.png")).empty());
    EXPECT_EQ(storedFullscreen(), "on");

    // Before: the four corners (fullscreen) show; after: the small window (windowed) in their place.
    // (1040, 558) is on a corner's bar, (1060, 566) on the small window's title bar.
    const Screenshot menu(dir.file("menu.png"));
    const Screenshot after(dir.file("switched.png"));
    ASSERT_TRUE(menu.ok() && after.ok());
    EXPECT_TRUE(dark(menu.at(1040, 558)));
    EXPECT_FALSE(dark(menu.at(1060, 566)));
    EXPECT_FALSE(dark(after.at(1040, 558)));
    EXPECT_TRUE(dark(after.at(1060, 566)));

    // The menu's title plate shows a title: text crosses its middle row.
    int lettering = 0;
    for (int x = 420; x < 716; ++x) {
        const Rgb c = menu.at(x, 160);
        lettering += (!kxtest::sameColour(c, kLogo, 3) && c.r > 200 && c.g > 200 && c.b > 200) ? 1 : 0;
    }
    EXPECT_GT(lettering, 20);

    // The next start reads the flag before the window opens, and the windowed button shows.
    dir.write("second.txt",
              "300 touch-begin 1 1056 580\n"
              "302 touch-end 1 1056 580\n");
    const PlayerRun second =
        runPlayer(dir, dir.path(),
                  {"--headless", "--frames", "310", "--input", dir.file("second.txt"), "--screenshot",
                   "290:second.png", kSample});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("[kxplayer] stored fullscreen flag: on (headless: no window to switch)\n"),
              std::string::npos)
        << second.out;
    const Screenshot again(dir.file("second.png"));
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(dark(again.at(1060, 566)));
    EXPECT_NE(second.out.find("[GameViewController] windowed (headless: no window to switch)\n"), std::string::npos);
    EXPECT_EQ(storedFullscreen(), "off");
}

} // namespace
