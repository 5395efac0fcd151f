// A game's buttons are pressed by the keys their author bound them to, in the numbering of the
// game's key bindings, in runs of the real player with scripted keys.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleGame.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::countOf;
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

} // namespace
