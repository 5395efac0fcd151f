// World1's floor in the real player, played headless without input after Play, in the design's
// landscape window and in a square and a tall one: planks slide into the window from its right edge
// and out at its left edge, none appears or vanishes inside it between two frames, also once the
// later sections stream in. On screenshots a few frames apart, the columns of a row of the view that
// holds every plank and ledge are marked where they show floor; each shot's marks are the previous
// shot's moved left by the scroll, apart from what comes in at the right edge. Pixels count from the
// top left.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/ViewFit.h"

namespace {

using kxtest::PlayerRun;
using kxtest::Rgb;
using kxtest::Screenshot;
using kxtest::ViewFit;

// The planks' face and rim.
const Rgb kPlank{130, 90, 50};
const Rgb kPlankRim{80, 50, 20};

constexpr int kFirstFrame = 300;
// Past frame 420 the runner has fallen and the view still scrolls: the game-over screen opens at 556.
constexpr int kLastFrame = 540;
constexpr int kStep = 3;
// The world scrolls at most this many design points a frame in this part of the run (its game
// speed stays below 9 points a frame).
constexpr double kMostScroll = 9.0;
// The widest seam between two planks that meet, in pixels.
constexpr int kSeam = 3;

// Which columns of the row [y0, y1) show a plank.
std::vector<bool> floorColumns(const Screenshot& shot, int y0, int y1)
{
    std::vector<bool> columns(shot.width(), false);
    for (int x = 0; x < static_cast<int>(shot.width()); ++x) {
        for (int y = y0; y < y1 && !columns[x]; ++y) {
            const Rgb p = shot.at(x, y);
            columns[x] = kxtest::sameColour(p, kPlank, 10) || kxtest::sameColour(p, kPlankRim, 10);
        }
    }
    // The rim between two planks that meet blends with the sky in a scaled view: a gap of a few
    // columns is no gap.
    const int width = static_cast<int>(columns.size());
    for (int x = 1; x < width; ++x) {
        if (columns[x] || !columns[x - 1]) {
            continue;
        }
        int end = x;
        while (end < width && !columns[end]) {
            ++end;
        }
        if (end < width && end - x <= kSeam) {
            std::fill(columns.begin() + x, columns.begin() + end, true);
        }
        x = end;
    }
    return columns;
}

// Where floor and no floor meet in the row: each such edge may land a column off between two shots.
int edges(const std::vector<bool>& columns)
{
    int count = 0;
    for (std::size_t x = 1; x < columns.size(); ++x) {
        count += columns[x] != columns[x - 1] ? 1 : 0;
    }
    return count;
}

// The columns of the later row that the earlier one, moved left by the scroll, does not explain: a
// plank that appeared or vanished inside the window. The scroll is the shift up to the most that
// explains the most columns; the columns it brings in at the right edge are new and not counted.
// Columns in [hidden0, hidden1) lie behind the heads-up display's buttons and are not compared.
int unexplainedColumns(const std::vector<bool>& before, const std::vector<bool>& after, int most, int hidden0,
                       int hidden1, int* scroll)
{
    const int width = static_cast<int>(after.size());
    const auto hidden = [&](int x) { return x >= hidden0 && x < hidden1; };
    int fewest = width + 1;
    for (int shift = 0; shift <= most; ++shift) {
        int wrong = 0;
        for (int x = 0; x + shift < width; ++x) {
            wrong += !hidden(x) && !hidden(x + shift) && before[x + shift] != after[x] ? 1 : 0;
        }
        if (wrong < fewest) {
            fewest = wrong;
            *scroll = shift;
        }
    }
    return fewest;
}

class KxplayerFloor : public kxtest::SamplePlayerTestOf<::testing::TestWithParam<std::pair<int, int>>> {};

TEST_P(KxplayerFloor, PlanksSlideInAndOutAtTheEdgesOnly) {
    const ViewFit fit(GetParam().first, GetParam().second);
    // Play stands in the middle of the window at every shape.
    const std::string play = " 1 " + std::to_string(GetParam().first / 2) + " " + std::to_string(GetParam().second / 2) + "\n";
    dir.write("play.txt", "300 touch-begin" + play + "310 touch-end" + play);
    std::vector<std::string> arguments = {"--headless", "--size", fit.size(), "--frames",
                                          std::to_string(kLastFrame + 1), "--input", dir.file("play.txt")};
    for (int frame = kFirstFrame; frame <= kLastFrame; frame += kStep) {
        arguments.push_back("--screenshot");
        arguments.push_back(std::to_string(frame) + ":" + std::to_string(frame) + ".png");
    }
    arguments.push_back(kxtest::sampleGameFolder());
    const PlayerRun run = kxtest::runPlayer(dir, dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("Screen On Enter: HUD"), std::string::npos) << "Play was pressed";

    // The floor lies at design y 64 to 96, the highest ledge reaches 176.
    const int y0 = fit.py(200);
    const int y1 = fit.py(40);
    const int most = fit.points(kMostScroll * kStep) + 1;
    // Jump, HOP and Switch stand in the bottom right corner, at design x 896 to 1096 and y 44 to 207:
    // in a window as flat as the design's they cover part of the row.
    int hidden0 = 0;
    int hidden1 = 0;
    if (fit.py(fit.pinnedY(207)) < y1 && fit.py(fit.pinnedY(44)) > y0) {
        hidden0 = fit.px(fit.pinnedX(896)) - 1;
        hidden1 = fit.px(fit.pinnedX(1096)) + 1;
    }
    std::vector<bool> previous;
    int compared = 0;
    for (int frame = kFirstFrame; frame <= kLastFrame; frame += kStep) {
        const Screenshot shot(dir.file(std::to_string(frame) + ".png"), fit.width, fit.height);
        ASSERT_TRUE(shot.ok()) << frame;
        const std::vector<bool> columns = floorColumns(shot, y0, y1);
        // The run's first frames come after the menu's: the floor is compared from its first shot on.
        if (!previous.empty()) {
            int scroll = 0;
            const int wrong = unexplainedColumns(previous, columns, most, hidden0, hidden1, &scroll);
            EXPECT_LE(wrong, edges(columns) + 2)
                << "frame " << frame << ": " << wrong << " floor columns appeared or vanished inside the window (scroll "
                << scroll << " px)";
            ++compared;
        }
        if (std::count(columns.begin(), columns.end(), true) > 0) {
            previous = columns;
        }
    }
    EXPECT_GT(compared, 40) << "the floor is in view through the run";
}

INSTANTIATE_TEST_SUITE_P(Views, KxplayerFloor,
                         ::testing::Values(std::make_pair(1136, 640), std::make_pair(800, 800),
                                           std::make_pair(500, 1000)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
