// Pictures drawn the same wherever they stand, and a background of tiles a hair apart, in runs of
// the real player on variants of the sample game written at test time: a one-line label of 2,000
// letters, a runner's trail past world x 65,504 (the largest 16-bit float), and a background whose
// tiles would each add a thousandth of a point. The window is 1136 x 640 pixels, one pixel per
// design point; screenshot pixels count from the top left.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXBaseAttributeAnimation.h"
#include "description/store/KXModel.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/SampleVariant.h"
#include "tools/sample_game/lib/SampleBuilder.h"
#include "tools/sample_game/lib/SampleGame.h"

namespace {

using kxsample::Builder;
using kxtest::countOf;
using kxtest::findSampleModel;
using kxtest::PlayerRun;
using kxtest::Rgb;
using kxtest::runPlayer;
using Model = std::shared_ptr<KXModel>;
using Models = std::vector<Model>;
using Screenshot = kxtest::SampleShot;

// Play on the menu; World1 starts about frame 314.
const std::string kPlay = "300 touch-begin 1 568 320\n302 touch-end 1 568 320\n";

// A light pixel: the labels' white letters, the trail's white and lavender texels.
bool light(const Rgb& p)
{
    return p.r >= 200 && p.g >= 200 && p.b >= 230;
}

// The runs of columns of the rectangle [x0, x1) x [y0, y1) that hold a light pixel, as (first
// column, width).
std::vector<std::pair<int, int>> lightColumnRuns(const kxtest::Screenshot& shot, int x0, int y0, int x1, int y1)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = x0; x < x1; ++x) {
        bool ink = false;
        for (int y = y0; y < y1 && !ink; ++y) {
            ink = light(shot.at(x, y));
        }
        if (!ink) {
            continue;
        }
        if (!runs.empty() && runs.back().first + runs.back().second == x) {
            ++runs.back().second;
        } else {
            runs.emplace_back(x, 1);
        }
    }
    return runs;
}

class KxplayerFarRun : public kxtest::SamplePlayerTest {
protected:
    // The written sample after change, under the folder as name; empty when change fails.
    std::string writeGame(const std::string& name, const std::function<bool(Models&)>& change)
    {
        return kxtest::writeSampleVariant(dir.file(name), change);
    }

    // The game played headless to the frame, Play pressed on the menu, each (frame, file name) of
    // shots written in the test's folder.
    PlayerRun play(const std::string& game, int frames, const std::vector<std::pair<int, std::string>>& shots)
    {
        dir.write("play.txt", kPlay);
        std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(frames), "--input",
                                              dir.file("play.txt")};
        for (const auto& [frame, name] : shots) {
            arguments.push_back("--screenshot");
            arguments.push_back(std::to_string(frame) + ":" + dir.file(name));
        }
        arguments.push_back(game);
        return runPlayer(dir, dir.path(), arguments);
    }

    // World1 as a flat run that starts `along` points further on: every section but the start one
    // muted, a flat section of five planks after it, and the start section's runner and planks
    // moved by `along` (the start section as much longer). The runner keeps pace with game speed
    // 15 (its top speed 45 m/s is the field's 15 points a frame), and the camera keeps it at the
    // middle of the window from its first frame on.
    static bool flatRun(Models& models, double along)
    {
        const Model world = findSampleModel(models, "KXModelScreenScene", "World1");
        const Model runner = findSampleModel(models, "KXModelAssetCharacter", "Runner");
        const Model platform = findSampleModel(models, "KXModelAssetObstacle", "Platform");
        if (!world || !runner || !platform) {
            return false;
        }
        Builder::set(world, "Game Speed Min", 15.0);
        Builder::set(world, "Game Speed Max", 15.0);
        Builder::set(world, "Speed Increase", 0.0);
        Builder::set(world, "Camera Smooth", 1.0);
        Builder::set(world, "Object Frame Rect", "{{0, 0}, {0.5, 1}}");
        Builder::setPoint(Builder::childNamed(runner, "Runner Gameplay"), "Max Speed", 45, 0);
        Model start;
        for (const Model& section : world->children()) {
            if (!section || std::string(section->className()) != "KXModelLevelSection") {
                continue;
            }
            if (section->name() == "Start") {
                start = section;
            } else {
                Builder::set(section, "Muted", "1");
            }
        }
        if (!start) {
            ADD_FAILURE() << "World1 has no start section";
            return false;
        }
        Builder::set(start, "Width", 1136.0 + along);
        Builder::setPoint(Builder::childNamed(start, "Hero"), "Position", 200.0 + along, 200);
        for (int i = 0; i < 5; ++i) {
            Builder::setPoint(Builder::childNamed(start, "Floor " + std::to_string(i + 1)), "Position",
                              128.0 + 256 * i + along, 80);
        }
        Builder b;
        Model flat = b.make("KXModelLevelSection", "Flat");
        Builder::set(flat, "Width", 1280.0);
        Builder::child(world, flat);
        models.push_back(flat);
        for (int i = 0; i < 5; ++i) {
            Model plank = b.place(flat, "KXModelObjectAssetUnit", "Flat Floor " + std::to_string(i + 1),
                                  128 + 256 * i, 80);
            Builder::refer(plank, "Asset", platform);
            Builder::set(plank, "Object Type", "kPlatformObjectType");
            Builder::set(plank, "Collision Type", "kCharacterCollision");
            models.push_back(plank);
        }
        return true;
    }
};

// A label of 2,000 'I's on one line, centred on the menu: the letters the window shows stand some
// 11,700 points from the label's origin, where 16-bit vertex positions step by 8 points. Every one
// of them stands the same distance from the next and is as wide as the others.
TEST_F(KxplayerFarRun, AOneLineLabelOf2000LettersDrawsThemAtEvenGaps)
{
    const std::string game = writeGame("label", [](Models& models) {
        const Model menu = findSampleModel(models, "KXModelScreen", "Menu");
        const Model font = findSampleModel(models, "KXModelFont");
        if (!menu || !font) {
            return false;
        }
        Builder b;
        // In the free band between the title and the first row of buttons (y 215-275).
        Model label = b.place(menu, "KXModelObjectLabel", "Long Line", 568, 395, 20);
        Builder::set(label, "Font", std::to_string(font->id()));
        Builder::set(label, "Action", "kCustomVector");
        Builder::set(label, "Text", std::string(2000, 'I'));
        models.push_back(label);
        return true;
    });
    ASSERT_FALSE(game.empty());
    const PlayerRun run = runPlayer(
        dir, dir.path(), {"--headless", "--frames", "200", "--screenshot", "200:" + dir.file("label.png"), game});
    ASSERT_EQ(run.status, 0) << run.err;

    const Screenshot shot(dir.file("label.png"));
    ASSERT_TRUE(shot.ok());
    std::vector<std::pair<int, int>> letters = lightColumnRuns(shot, 0, 222, static_cast<int>(shot.width()), 268);
    // The window's edges may cut the first and the last letter.
    ASSERT_GT(letters.size(), 2u);
    letters.erase(letters.begin());
    letters.pop_back();
    ASSERT_GE(letters.size(), 60u) << "the line fills the window's width with letters";
    std::vector<int> gaps;
    std::vector<int> widths;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        widths.push_back(letters[i].second);
        if (i > 0) {
            gaps.push_back(letters[i].first - letters[i - 1].first);
        }
    }
    const auto [narrow, wide] = std::minmax_element(widths.begin(), widths.end());
    const auto [near, far] = std::minmax_element(gaps.begin(), gaps.end());
    // A letter's place may round a pixel either way.
    EXPECT_LE(*wide - *narrow, 1) << "letter widths " << *narrow << " to " << *wide;
    EXPECT_LE(*far - *near, 1) << "gaps between letters " << *near << " to " << *far;
}

// A run that starts 64,000 points along a flat world passes world x 65,504 about frame 415: its
// runner's trail is drawn the same before (frame 360, x about 64,900) and after (frame 480, x about
// 66,700), a tapering ribbon from the runner's back (x 548) some 200 points to the left.
TEST_F(KxplayerFarRun, ARunnersTrailIsDrawnPastX65504)
{
    const std::string game = writeGame("trail", [](Models& models) {
        const Model runner = findSampleModel(models, "KXModelAssetCharacter", "Runner");
        auto* look = runner ? dynamic_cast<KXBaseAttributeAnimation*>(Builder::attributeOf(runner, "Default Animation"))
                            : nullptr;
        const Model animation = look ? look->value() : nullptr;
        if (!animation || !flatRun(models, 64000.0)) {
            return false;
        }
        Builder b;
        Model trail = b.make("KXModelObjectTrail", "Runner Trail");
        Builder::set(trail, "Length", 200.0);
        Builder::set(trail, "Start Width", 10.0);
        Builder::set(trail, "End Width", 2.0);
        Builder::child(animation, trail);
        models.push_back(trail);
        return true;
    });
    ASSERT_FALSE(game.empty());
    const PlayerRun run = play(game, 480, {{360, "before.png"}, {480, "after.png"}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("Got Game OVER"), std::string::npos) << "the runner keeps running";

    int ink[2] = {0, 0};
    int index = 0;
    for (const char* name : {"before.png", "after.png"}) {
        const Screenshot shot(dir.file(name));
        ASSERT_TRUE(shot.ok()) << name;
        // The ribbon is one run of light columns that ends at the runner's back (the runner's eye,
        // right of it, is light too).
        const std::vector<std::pair<int, int>> runs = lightColumnRuns(shot, 0, 495, 556, 535);
        ASSERT_EQ(runs.size(), 1u) << name;
        EXPECT_GE(runs[0].second, 180) << name;
        EXPECT_NEAR(runs[0].first + runs[0].second, 548, 12) << name;
        // It tapers: thicker next to the runner than at its tail.
        const auto thickness = [&shot](int x) {
            int rows = 0;
            for (int y = 495; y < 535; ++y) {
                rows += light(shot.at(x, y)) ? 1 : 0;
            }
            return rows;
        };
        const int tail = runs[0].first + 20;
        EXPECT_GT(thickness(530), thickness(tail)) << name;
        ink[index++] = shot.count(runs[0].first, 495, 548, 535, Rgb{255, 255, 255}, 40);
    }
    EXPECT_NEAR(ink[1], ink[0], ink[0] / 5) << "the trail after x 65,504 is drawn as the one before";
}

// A background of the gallery's 256-point plank on World1 whose "Tiling Offset" -255.999 would lay
// a tile every thousandth of a point (nearly two million tiles): the layer refuses the step with
// one log line and the run plays its 200 frames as a plain one does.
TEST_F(KxplayerFarRun, ABackgroundOfTilesAHairApartPlays200Frames)
{
    const std::string game = writeGame("tiles", [](Models& models) {
        const Model world = findSampleModel(models, "KXModelScreenScene", "World1");
        const Model plank = findSampleModel(models, "KXModelSpriteContainer", "Gallery Plank");
        if (!world || !plank) {
            return false;
        }
        Builder b;
        Model strip = b.place(world, "KXModelObjectBackground", "Ground Strip", 568, 20, -5);
        Builder::refer(strip, "Image", plank);
        Builder::set(strip, "Speed", 1.0);
        Builder::set(strip, "Tiling Offset", -255.999);
        models.push_back(strip);
        return true;
    });
    ASSERT_FALSE(game.empty());
    const PlayerRun run = play(game, 514, {});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countOf(run.out, "[KXPObjectBackgroundLayer]"), 1u) << run.out;
    EXPECT_NE(run.out.find("is too small; no tile after the first"), std::string::npos) << run.out;
}

} // namespace
