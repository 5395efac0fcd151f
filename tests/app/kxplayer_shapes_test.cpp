// The sample game in views of other shapes than its design's 1136 x 640 (`--size`): a wide one
// (1600 x 600, the design fitted to the height), a square one (800 x 800, fitted to the width) and a
// tall one (500 x 1000, only the sky's cover checked).
// Every text of a button or plate on the menu and the heads-up display stays on its picture, and
// nothing of the view is left black; a fall ends World1's run at the same distance in the tall view
// as in the design's shape, and in both the arrows reach every button of a 12-button menu. A text's
// pixels are those that change when the game is played again with its texts made transparent; the
// pictures' bounds come from the sample's own models.
// Screenshot pixels are counted from the top left.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "description/models/objects/KXBaseModelObject.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/store/KXModel.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SampleVariant.h"
#include "tests/app/ViewFit.h"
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
using kxtest::Rgb;
using kxtest::runPlayer;
using kxtest::storedBestDistance;
using kxtest::Screenshot;
using Model = std::shared_ptr<KXModel>;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

// A rectangle of screenshot pixels, [x0, x1) x [y0, y1).
struct Box {
    int x0;
    int y0;
    int x1;
    int y1;
    bool holds(int x, int y, int margin) const {
        return x >= x0 - margin && x < x1 + margin && y >= y0 - margin && y < y1 + margin;
    }
};

using kxtest::ViewFit;

// The screenshot pixels covered by a pinned picture of that size centred on the design point.
Box pinnedBox(const ViewFit& fit, double x, double y, double w, double h) {
    const double px = fit.pixelX(fit.pinnedX(x));
    const double py = fit.pixelY(fit.pinnedY(y));
    const double hw = w * fit.scale / 2.0;
    const double hh = h * fit.scale / 2.0;
    return {static_cast<int>(std::floor(px - hw)), static_cast<int>(std::floor(py - hh)),
            static_cast<int>(std::ceil(px + hw)), static_cast<int>(std::ceil(py + hh))};
}

// A text of the sample on a button or plate: the label "<name> Text" and the picture "<name>" of
// the same screen.
struct Caption {
    std::string screen;
    std::string name;
    Model label;
    Model picture;
};

std::vector<Caption> captionsOf(const std::vector<Model>& models, const std::vector<std::string>& screens) {
    std::vector<Caption> captions;
    for (const Model& screen : models) {
        if (std::string(screen->className()) != "KXModelScreen" ||
            std::find(screens.begin(), screens.end(), screen->name()) == screens.end()) {
            continue;
        }
        for (const Model& label : screen->children()) {
            const std::string name = label ? label->name() : "";
            if (std::string(label->className()) != "KXModelObjectLabel" || name.size() <= 5 ||
                name.compare(name.size() - 5, 5, " Text") != 0) {
                continue;
            }
            if (Model picture = kxsample::Builder::findChild(screen, name.substr(0, name.size() - 5))) {
                captions.push_back({screen->name(), picture->name(), label, picture});
            }
        }
    }
    return captions;
}

// The picture's bounds in the view: its main picture's first sprite at its pinned position.
Box boxOf(const ViewFit& fit, const Model& picture) {
    const auto object = std::dynamic_pointer_cast<KXBaseModelObject>(picture);
    const std::shared_ptr<KXModelSpriteContainer> container = object ? object->mainAnimation() : nullptr;
    std::shared_ptr<KXModelSprite> sprite;
    for (const Model& child : container ? container->children() : std::vector<Model>()) {
        sprite = sprite ? sprite : std::dynamic_pointer_cast<KXModelSprite>(child);
    }
    const sg::SGSize size = sprite ? sprite->size() : sg::SGSize(0.0f, 0.0f);
    const sg::SGPoint at = object->position(0, 0.0f);
    const sg::SGPoint scale = object->scale(0, 0.0f);
    return pinnedBox(fit, at.x, at.y, size.width * scale.x, size.height * scale.y);
}

// Writes the sample as it is built, with the resource files of the written sample (the models are
// built the same way, so their ids match); with hideCaptions the captions' labels are transparent.
std::string writeSample(const kxtest::TempDir& dir, const std::string& name, bool hideCaptions) {
    const std::string data = dir.file(name + "/data");
    std::filesystem::create_directories(data);
    std::filesystem::copy(kSample + "/data", data, std::filesystem::copy_options::recursive);
    const std::vector<Model> models = kxsample::SampleGame::build();
    if (hideCaptions) {
        for (const Caption& caption : captionsOf(models, {"Menu", "HUD"})) {
            kxsample::Builder::set(caption.label, "Opacity", 0.0);
        }
    }
    kxtools::ArchiveWriter writer;
    writer.addModels(models);
    writer.writeArchive(data + "/data.pkg");
    return dir.file(name);
}

bool black(const Rgb& c) {
    return c.r < 16 && c.g < 16 && c.b < 16;
}

// Black pixels on the view's outermost rows and columns, two pixels in.
int blackEdgePixels(const Screenshot& shot) {
    const int w = static_cast<int>(shot.width());
    const int h = static_cast<int>(shot.height());
    int n = 0;
    for (int x = 0; x < w; ++x) {
        n += (black(shot.at(x, 2)) ? 1 : 0) + (black(shot.at(x, h - 3)) ? 1 : 0);
    }
    for (int y = 0; y < h; ++y) {
        n += (black(shot.at(2, y)) ? 1 : 0) + (black(shot.at(w - 3, y)) ? 1 : 0);
    }
    return n;
}

class KxplayerShapes : public kxtest::SamplePlayerTestOf<::testing::TestWithParam<std::pair<int, int>>> {};

TEST_P(KxplayerShapes, EveryCaptionStaysOnItsButtonAndNoSpareRoomIsBlack) {
    const ViewFit fit(GetParam().first, GetParam().second);
    const std::string size = std::to_string(fit.width) + "x" + std::to_string(fit.height);
    const std::vector<Model> models = kxsample::SampleGame::build();
    const std::vector<Caption> captions = captionsOf(models, {"Menu", "HUD"});
    ASSERT_GE(captions.size(), 8u) << "the menu's and the HUD's buttons with texts";

    // Reset and then Play are tapped where the view shows their texts (the reset alert is answered
    // Cancel); the run's HUD is taken a second after Play.
    std::string script;
    for (const auto& [name, frame] : {std::make_pair("Reset", 284), std::make_pair("Play", 300)}) {
        const auto caption = std::find_if(captions.begin(), captions.end(), [name = name](const Caption& c) {
            return c.screen == "Menu" && c.name == name;
        });
        ASSERT_NE(caption, captions.end()) << name;
        const Box box = boxOf(fit, caption->picture);
        const std::string at = std::to_string((box.x0 + box.x1) / 2) + " " + std::to_string((box.y0 + box.y1) / 2);
        script += std::to_string(frame) + " touch-begin 1 " + at + "\n" + std::to_string(frame + 2) +
                  " touch-end 1 " + at + "\n";
    }
    dir.write("play.txt", script);

    Screenshot shots[2][2] = {{Screenshot(""), Screenshot("")}, {Screenshot(""), Screenshot("")}};
    for (int hidden = 0; hidden < 2; ++hidden) {
        const std::string name = hidden != 0 ? "plain" : "shown";
        const std::string game = writeSample(dir, name, hidden != 0);
        const PlayerRun run = runPlayer(dir, dir.path(),
                                        {"--headless", "--size", size, "--frames", "380", "--input",
                                         dir.file("play.txt"), "--screenshot", "290:" + name + "-menu.png",
                                         "--screenshot", "370:" + name + "-run.png", game});
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_NE(run.out.find("[GameViewController] view " + std::to_string(fit.width) + " x " +
                               std::to_string(fit.height) + "\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("alert Warning: Reset all progress?"), std::string::npos) << "Reset was pressed";
        EXPECT_EQ(run.out.find("exit requested"), std::string::npos) << "the exit door lies apart from Reset";
        ASSERT_NE(run.out.find("Screen On Enter: HUD"), std::string::npos) << "Play was pressed";
        shots[hidden][0] = Screenshot(dir.file(name + "-menu.png"), fit.width, fit.height);
        shots[hidden][1] = Screenshot(dir.file(name + "-run.png"), fit.width, fit.height);
        ASSERT_TRUE(shots[hidden][0].ok() && shots[hidden][1].ok());
    }

    const char* const screens[2] = {"Menu", "HUD"};
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(std::string(screens[s]) + " at " + size);
        const Screenshot& shown = shots[0][s];
        const Screenshot& plain = shots[1][s];
        EXPECT_EQ(blackEdgePixels(shown), 0) << "the spare room is covered";

        std::vector<Caption> here;
        std::vector<Box> boxes;
        for (const Caption& caption : captions) {
            if (caption.screen == screens[s]) {
                here.push_back(caption);
                boxes.push_back(boxOf(fit, caption.picture));
            }
        }
        // Each text is drawn on its own picture...
        std::vector<int> inside(here.size(), 0);
        int outside = 0;
        for (int y = 0; y < fit.height; ++y) {
            for (int x = 0; x < fit.width; ++x) {
                if (kxtest::sameColour(shown.at(x, y), plain.at(x, y), 24)) {
                    continue;
                }
                bool held = false;
                for (std::size_t i = 0; i < boxes.size(); ++i) {
                    if (boxes[i].holds(x, y, 2)) {
                        ++inside[i];
                        held = true;
                    }
                }
                outside += held ? 0 : 1;
            }
        }
        for (std::size_t i = 0; i < here.size(); ++i) {
            EXPECT_GT(inside[i], 60) << "the text of " << here[i].name << " is on its picture";
        }
        // ...and no text pixel lies beside the pictures.
        EXPECT_EQ(outside, 0) << "text pixels outside the buttons";
    }
}

// A tall view (500 x 1000, the design fitted to the width and nearly two design heights of spare room
// above and below it): the sky covers the menu and a World1 run to every edge.
class KxplayerTallView : public kxtest::SamplePlayerTest {};

TEST_F(KxplayerTallView, TheSkyCoversTheMenuAndTheRunToEveryEdge) {
    const ViewFit fit(500, 1000);
    const std::vector<Model> models = kxsample::SampleGame::build();
    const std::vector<Caption> captions = captionsOf(models, {"Menu"});
    const auto play = std::find_if(captions.begin(), captions.end(), [](const Caption& c) { return c.name == "Play"; });
    ASSERT_NE(play, captions.end());
    const Box box = boxOf(fit, play->picture);
    const std::string at = std::to_string((box.x0 + box.x1) / 2) + " " + std::to_string((box.y0 + box.y1) / 2);
    dir.write("play.txt", "300 touch-begin 1 " + at + "\n302 touch-end 1 " + at + "\n");

    const PlayerRun run = runPlayer(dir, dir.path(),
                                    {"--headless", "--size", "500x1000", "--frames", "340", "--input",
                                     dir.file("play.txt"), "--screenshot", "290:menu.png", "--screenshot",
                                     "338:run.png", kSample});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("Screen On Enter: HUD"), std::string::npos) << "Play was pressed";
    for (const char* name : {"menu.png", "run.png"}) {
        const Screenshot shot(dir.file(name), fit.width, fit.height);
        ASSERT_TRUE(shot.ok()) << name;
        EXPECT_EQ(blackEdgePixels(shot), 0) << name << ": the spare room above and below is covered";
    }
}

// The sample with a menu of 12 plain buttons kept at their design points ("Stick To Edge" off), Play
// among them at (550, 420), the menu's other buttons hidden: the nearest-ahead moves leave three
// single buttons apart, (200, 560), (410, 360) and (900, 0), that only the arrows' wraps at the edges
// bring in.
std::string writeTwelveButtonMenu(const kxtest::TempDir& dir) {
    return kxtest::writeSampleVariant(dir.file("twelve"), [](std::vector<Model>& models) {
        const Model menu = kxtest::findSampleModel(models, "KXModelScreen", "Menu");
        const Model play = menu ? kxsample::Builder::findChild(menu, "Play") : nullptr;
        Model image;
        for (const Model& model : models) {
            image = model->name() == "Button Green" ? model : image;
        }
        if (!play || !image) {
            ADD_FAILURE() << "the sample has no menu with Play or no green button picture";
            return false;
        }
        for (const Model& model : menu->children()) {
            if (model != play && std::string(model->className()).find("Button") != std::string::npos) {
                kxsample::Builder::set(model, "Hidden", "1");
            }
        }
        kxsample::Builder::setPoint(play, "Position", 550, 420);
        kxsample::Builder::set(play, "Stick To Edge", "0");
        kxsample::Builder b;
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{760, 0}, {380, 490}, {470, 520}, {200, 560},
                                                                  {180, 350}, {410, 360}, {280, 430}, {900, 100},
                                                                  {830, 60}, {400, 570}, {900, 0}}) {
            const Model button = b.place(menu, "KXModelObjectButton",
                                         "Plain " + std::to_string(x) + " " + std::to_string(y), x, y, 30);
            kxsample::Builder::refer(button, "Image", image);
            kxsample::Builder::set(button, "Stick To Edge", "0");
            models.push_back(button);
        }
        return true;
    });
}

// World1 played without a jump: the runner falls from a ledge and the run ends below the floor at
// the same depth, and so at the same distance, in the design's shape and in a tall view with nearly
// two design heights of sky below the floor. Both runs start from the 12-button menu, where 15
// arrows first take the highlight over every one of its buttons, in either shape, before Play is
// tapped.
class KxplayerFall : public kxtest::SamplePlayerTest {};

TEST_F(KxplayerFall, AFallEndsWorldOnesRunAtTheSameDistanceAtEveryShape) {
    const std::string game = writeTwelveButtonMenu(dir);
    ASSERT_FALSE(game.empty());
    const char* const walk[] = {"Up", "Up",   "Up",   "Up",   "Up",   "Right", "Down", "Up",
                                "Down", "Down", "Down", "Down", "Left", "Left",  "Up"};
    std::string arrows;
    int frame = 286;
    for (const char* key : walk) {
        arrows += std::to_string(frame) + " key-down " + key + "\n" + std::to_string(frame + 1) + " key-up " + key + "\n";
        frame += 4;
    }
    const std::vector<std::pair<int, int>> buttons = {{550, 420}, {760, 0},   {380, 490}, {470, 520},
                                                      {200, 560}, {180, 350}, {410, 360}, {280, 430},
                                                      {900, 100}, {830, 60},  {400, 570}, {900, 0}};
    std::vector<std::string> distances;
    for (const auto& [w, h] : {std::make_pair(1136, 640), std::make_pair(500, 1000)}) {
        const ViewFit fit(w, h);
        SCOPED_TRACE(fit.size());
        dir.write("play.txt", arrows + "350 touch-begin 1 " + std::to_string(fit.px(550)) + " " +
                                  std::to_string(fit.py(420)) + "\n352 touch-end 1 " + std::to_string(fit.px(550)) +
                                  " " + std::to_string(fit.py(420)) + "\n");
        std::filesystem::remove_all(dir.file("config"));
        const PlayerRun run = runPlayer(dir, dir.path(),
                                        {"--headless", "--size", fit.size(), "--frames", "810", "--input",
                                         dir.file("play.txt"), game});
        ASSERT_EQ(run.status, 0) << run.err;
        // Each arrow logs where it starts: the highlight was on every button.
        for (const auto& [x, y] : buttons) {
            EXPECT_NE(run.out.find("selected button pos: " + std::to_string(x) + ".000000 " + std::to_string(y) +
                                   ".000000"),
                      std::string::npos)
                << "the arrows never reached (" << x << ", " << y << ")";
        }
        ASSERT_NE(run.out.find("Screen On Enter: GameOver"), std::string::npos) << "the run ended";
        distances.push_back(storedBestDistance(stored("KXP_Scores"), "World1"));
        ASSERT_FALSE(distances.back().empty()) << stored("KXP_Scores");
    }
    EXPECT_EQ(distances[0], distances[1]);
}

INSTANTIATE_TEST_SUITE_P(Views, KxplayerShapes, ::testing::Values(std::make_pair(1600, 600), std::make_pair(800, 800)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
