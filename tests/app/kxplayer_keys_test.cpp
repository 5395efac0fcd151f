// A game's buttons are pressed by the keys their author bound them to, in the numbering of the
// game's key bindings, and the back key acts on the screen in front, in runs of the real player
// with scripted keys.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/SampleVariant.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleGame.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::countOf;
using kxtest::linesInOrder;
using kxtest::near;
using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::runPlayer;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

class KxplayerKeys : public kxtest::SamplePlayerTest {
protected:
    // The sample game with two more buttons on its menu, "Shoot" bound to X (88) and "Jump" to
    // Space (32), as the editing tool numbers keys. Neither has a connection, so pressing one logs
    // that the screen stays. The resource files are the written sample's, the archive is new.
    std::string writeGameWithKeyedButtons() {
        const std::string data = dir.file("keyed/data");
        std::filesystem::create_directories(data);
        std::filesystem::copy(kSample + "/data", data, std::filesystem::copy_options::recursive);
        std::vector<std::shared_ptr<KXModel>> models = kxsample::SampleGame::build();
        std::shared_ptr<KXModel> menu;
        for (const std::shared_ptr<KXModel>& model : models) {
            if (std::string(model->className()) == "KXModelScreen" && model->name() == "Menu") {
                menu = model;
            }
        }
        if (!menu) {
            ADD_FAILURE() << "the sample has no Menu screen";
            return "";
        }
        kxsample::Builder b;
        const struct {
            const char* name;
            int key;
            double x;
        } buttons[] = {{"Shoot", 88, 900}, {"Jump", 32, 1000}};
        for (const auto& button : buttons) {
            const std::shared_ptr<KXModel> model = b.place(menu, "KXModelObjectButton", button.name, button.x, 500, 30);
            kxsample::Builder::set(model, "Keyboard Key", button.key);
            models.push_back(model);
        }
        kxtools::ArchiveWriter writer;
        writer.addModels(models);
        writer.writeArchive(data + "/data.pkg");
        return dir.file("keyed");
    }

};

// D's engine code is 32, Space's binding code is 32: only Space presses the Space button, and X
// (engine code 52) presses the X button. The menu is up well before frame 300.
TEST_F(KxplayerKeys, AButtonIsPressedByTheKeyItsAuthorBound) {
    const std::string game = writeGameWithKeyedButtons();
    ASSERT_FALSE(game.empty());
    dir.write("keys.txt",
              "300 key-down D\n302 key-up D\n"
              "400 key-down X\n402 key-up X\n"
              "500 key-down Space\n502 key-up Space\n");
    const PlayerRun run =
        runPlayer(dir, dir.path(), {"--headless", "--frames", "600", "--input", dir.file("keys.txt"), game});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string shoot = "[Menu] no connection for \"Shoot\": the screen stays";
    const std::string jump = "[Menu] no connection for \"Jump\": the screen stays";
    EXPECT_EQ(countOf(run.out, shoot), 1u) << run.out;
    EXPECT_EQ(countOf(run.out, jump), 1u) << run.out;
    // Jump comes after Shoot: D, the first key, pressed nothing.
    EXPECT_LT(run.out.find(shoot), run.out.find(jump)) << run.out;
    EXPECT_NE(run.out.find("Screen On Enter: Menu"), std::string::npos) << run.out;
}

// Keys only: Down, Up and Enter start World1 (the first arrow highlights Play and leaves it for
// Shop, the second comes back) and the runner meets the foe. On the game-over screen Down and Enter
// lead to the menu, which stands over the finished world; there Down and Enter open the shop.
// Escape in the shop goes back to the menu, Escape on the menu back to the game-over screen, neither
// restarting the world; Escape on the game-over screen restarts it.
TEST_F(KxplayerKeys, BackAfterGameOverActsOnTheScreenInFront) {
    dir.write("keys.txt",
              "300 key-down Down\n301 key-up Down\n"
              "305 key-down Up\n306 key-up Up\n"
              "310 key-down Return\n311 key-up Return\n"
              "700 key-down Down\n701 key-up Down\n"
              "710 key-down Return\n711 key-up Return\n"
              "750 key-down Down\n751 key-up Down\n"
              "760 key-down Return\n761 key-up Return\n"
              "800 key-down Escape\n801 key-up Escape\n"
              "840 key-down Escape\n841 key-up Escape\n"
              "880 key-down Escape\n881 key-up Escape\n");
    const PlayerRun run = runPlayer(dir, dir.path(),
                                    {"--headless", "--frames", "920", "--input", dir.file("keys.txt"), "--screenshot",
                                     "795:shop.png", "--screenshot", "835:menu.png", "--screenshot", "875:over.png",
                                     "--screenshot", "915:hud.png", kSample});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& log = run.out;
    EXPECT_TRUE(linesInOrder(log, {"Screen On Enter: GameOver", "Screen On Enter: Menu", "Screen On Enter: Shop",
                                   "[KXPScreenUi] keyBackClicked", "Screen On Enter: Menu",
                                   "[KXPScreenUi] keyBackClicked", "Screen On Enter: GameOver",
                                   "[KXPScreenScene] - key back clicked", "Screen On Enter: HUD"}))
        << log;
    // Only the game-over screen's Escape reached the world, and nothing restarted it before.
    EXPECT_EQ(countOf(log, "[KXPScreenScene] - key back clicked"), 1u) << log;
    const std::size_t over = log.find("Screen On Enter: GameOver");
    const std::size_t restart = log.find("[KXPScreenScene] - key back clicked");
    ASSERT_NE(over, std::string::npos);
    ASSERT_NE(restart, std::string::npos);
    EXPECT_EQ(log.substr(over, restart - over).find("Screen On Enter: HUD"), std::string::npos) << log;

    const kxtest::Rgb green{60, 170, 80};
    const kxtest::Rgb blue{60, 110, 200};
    const kxtest::SampleShot shop(dir.file("shop.png"));
    const kxtest::SampleShot menu(dir.file("menu.png"));
    const kxtest::SampleShot gameOver(dir.file("over.png"));
    const kxtest::SampleShot hud(dir.file("hud.png"));
    ASSERT_TRUE(shop.ok() && menu.ok() && gameOver.ok() && hud.ok());
    EXPECT_TRUE(near(shop.at(480, 515), blue)) << "the shop's Menu button";
    EXPECT_TRUE(near(menu.at(480, 295), green)) << "the menu's Play button";
    EXPECT_TRUE(near(menu.at(480, 395), blue)) << "the menu's Shop button";
    EXPECT_TRUE(near(gameOver.at(480, 315), green)) << "the game-over screen's Restart button";
    EXPECT_TRUE(near(gameOver.at(480, 415), blue)) << "the game-over screen's Menu button";
    EXPECT_TRUE(near(hud.at(1080, 35), blue)) << "the restarted run's Pause button";
}

// A menu with Play at (568, 200) over a row of four character unlock buttons at y 70 (x 150, 420,
// 716, 986), the sample's other menu buttons hidden: Play lies outside every row button's band and
// cone upwards. Down (Play, then the row), Left, then Up and Right in turn, Escape and Backspace (the
// menu has no back) and Return, a tap every 10 frames once the menu is up: every Up comes back to
// Play, and Return starts the run.
TEST_F(KxplayerKeys, EveryUpFromACharacterRowComesBackToPlay) {
    const std::string game = kxtest::writeSampleVariant(dir.file("row"), [](std::vector<std::shared_ptr<KXModel>>& models) {
        const std::shared_ptr<KXModel> menu = kxtest::findSampleModel(models, "KXModelScreen", "Menu");
        std::shared_ptr<KXModel> image;
        for (const std::shared_ptr<KXModel>& model : models) {
            image = model->name() == "Button Green" ? model : image;
        }
        if (!menu || !image) {
            ADD_FAILURE() << "the sample has no Menu or no green button picture";
            return false;
        }
        for (const std::shared_ptr<KXModel>& model : menu->children()) {
            const std::string className = model->className();
            if (model->name() == "Play") {
                kxsample::Builder::setPoint(model, "Position", 568, 200);
            } else if (className.find("Button") != std::string::npos) {
                kxsample::Builder::set(model, "Hidden", "1");
            }
        }
        kxsample::Builder b;
        for (const double x : {150.0, 420.0, 716.0, 986.0}) {
            const std::shared_ptr<KXModel> unlock = b.place(
                menu, "KXModelObjectButtonCharacterUnlock", "Unlock " + std::to_string(static_cast<int>(x)), x, 70, 30);
            kxsample::Builder::refer(unlock, "Image", image);
            models.push_back(unlock);
        }
        return true;
    });
    ASSERT_FALSE(game.empty());
    std::string keys;
    int frame = 300;
    for (const char* key : {"Down", "Left", "Up", "Right", "Up", "Right", "Up", "Right", "Up", "Escape", "Backspace",
                            "Return"}) {
        keys += std::to_string(frame) + " key-down " + key + "\n" + std::to_string(frame + 1) + " key-up " + key + "\n";
        frame += 10;
    }
    dir.write("row.txt", keys);
    const PlayerRun run =
        runPlayer(dir, dir.path(), {"--headless", "--frames", "450", "--input", dir.file("row.txt"), game});
    ASSERT_EQ(run.status, 0) << run.err;
    // Where each arrow starts: the one before led there.
    const std::string play = "selected button pos: 568.000000 200.000000";
    const std::string right = "selected button pos: 716.000000 70.000000";
    EXPECT_TRUE(linesInOrder(run.out, {"Screen On Enter: Menu", play, "selected button pos: 420.000000 70.000000",
                                       "selected button pos: 150.000000 70.000000", play, right, play, right, play,
                                       right, "button activated", "Screen On Enter: HUD"}))
        << run.out;
    EXPECT_EQ(countOf(run.out, "button activated"), 1u) << run.out;
}

} // namespace
