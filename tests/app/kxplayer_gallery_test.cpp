// The real player walks the sample's "Gallery" world headless, reached from the Menu's "Gallery"
// button as a player reaches it: the lamp's light and the shadow of the block beside it (with no line
// of light along its diagonals, also in the wide window), the waving
// flag, the sparks, the pond's reflection, the balloon that a motor keeps over the screen with the
// waving ribbon trailing behind it and its tune streamed, the iso jump and slide of the "Action"
// button, the move of an upward swipe on the marked swipe area, the wheel's rotation mapper, the
// feather, shield and checkpoint on the runner's path, the plain button standing on the game field
// and the game-over screen. The same walk in a wide (1600 x 600) and a square (800 x 800) window,
// played at the same time, checks that the walk is fair at every shape: the runner stays in the left
// part of the view, each enemy shows a second before it arrives, also after a restart at the
// checkpoint, the feathered double jump keeps the runner upright and in view with the ground, the
// shield's flash whitens the whole window and the swipe area is where its mark shows.
// The world scrolls 9 points a frame from frame 316: a thing placed at x X is at X - 9 x (frame -
// 316) in the design's points. Pixels are counted from the top left.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/ViewFit.h"
#include "tests/support/TempDir.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::Box;
using kxtest::boxOf;
using kxtest::boxWhere;
using kxtest::near;
using kxtest::sameColour;
using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::Rgb;
using kxtest::runPlayer;
using kxtest::Screenshot;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

const Rgb kRunner{40, 90, 220};
const Rgb kBalloon{230, 40, 150};
const Rgb kFlag{220, 40, 40};
const Rgb kHopper{240, 120, 20};
const Rgb kSlideBar{150, 255, 60};
const Rgb kLifter{0, 200, 220};
const Rgb kEnemy{210, 40, 40};
const Rgb kFloor{130, 90, 50};
const Rgb kPennant{40, 200, 90};
const Rgb kSliderPost{20, 150, 60};
const Rgb kRing{150, 230, 255};

// Where the design's points land in a window (the design's own by default); buttons and texts near
// an edge keep to it.
struct View : kxtest::ViewFit {
    View(int w = 1136, int h = 640) : ViewFit(w, h) {}
    int buttonX(double x) const { return px(pinnedX(x)); }
    int buttonY(double y) const { return py(pinnedY(y)); }
};

// The design x of a thing placed at x in the walk, at that frame.
double walkX(double x, int frame)
{
    return x - 9.0 * (frame - 316);
}

bool white(const Rgb& p)
{
    return p.r > 225 && p.g > 225 && p.b > 225;
}

Box wholeShot(const Screenshot& shot, const Rgb& colour, int tolerance = 12)
{
    return boxOf(shot, colour, 0, 0, static_cast<int>(shot.width()), static_cast<int>(shot.height()), tolerance);
}

// The mean red channel of a rectangle: the warm light raises it over the blue sky.
int meanRed(const Screenshot& shot, int x0, int y0, int x1, int y1)
{
    long sum = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            sum += shot.at(x, y).r;
        }
    }
    return static_cast<int>(sum / ((x1 - x0) * (y1 - y0)));
}

// For each column from the flag's pole, the topmost row of its red cloth (-1 where there is none).
std::vector<int> flagOutline(const Screenshot& shot)
{
    const Box cloth = boxOf(shot, kFlag, 0, 110, 1136, 250);
    std::vector<int> tops;
    if (cloth.empty()) {
        return tops;
    }
    for (int x = cloth.x0; x <= cloth.x1; ++x) {
        int top = -1;
        for (int y = 110; y < 250 && top < 0; ++y) {
            top = sameColour(shot.at(x, y), kFlag, 12) ? y : -1;
        }
        tops.push_back(top);
    }
    return tops;
}

// Nothing of the balloon or its ribbon (pink, or white in the sky) in the rows just above a block.
::testing::AssertionResult clearBelowTheBalloon(const Screenshot& shot, const Box& block)
{
    const Box above = boxWhere(shot, block.x0, block.y0 - 6, block.x1 + 1, block.y0, [](const Rgb& p) {
        return white(p) || sameColour(p, kBalloon, 12);
    });
    if (!above.empty()) {
        return ::testing::AssertionFailure() << above.count << " pixels of the balloon or ribbon just above ("
                                             << block.x0 << ", " << block.y0 << ")";
    }
    return ::testing::AssertionSuccess();
}

// The runner: its blue body in the shot, left of the enemies' lane's far end.
Box runnerIn(const Screenshot& shot)
{
    return boxOf(shot, kRunner, 0, 0, static_cast<int>(shot.width()) / 2, static_cast<int>(shot.height()), 10);
}

// Upright: its eye (white) sits in the upper right quarter of its body, as drawn.
::testing::AssertionResult upright(const Screenshot& shot, const Box& runner)
{
    if (runner.empty()) {
        return ::testing::AssertionFailure() << "no runner";
    }
    const Box eye = boxWhere(shot, runner.x0, runner.y0, runner.x1 + 1, runner.y1 + 1, white);
    if (eye.empty() || eye.centreX() <= runner.centreX() || eye.centreY() >= runner.centreY()) {
        return ::testing::AssertionFailure() << "its eye at (" << eye.centreX() << ", " << eye.centreY()
                                             << "), its body at (" << runner.x0 << ", " << runner.y0 << ") to ("
                                             << runner.x1 << ", " << runner.y1 << ")";
    }
    return ::testing::AssertionSuccess();
}

// The highest the runner's top came in these shots (the smallest y).
int highestRunnerTop(const std::vector<const Screenshot*>& shots)
{
    int top = 640;
    for (const Screenshot* shot : shots) {
        const Box runner = runnerIn(*shot);
        if (!runner.empty()) {
            top = std::min(top, runner.y0);
        }
    }
    return top;
}

// One walk of the Gallery in a window of that shape: the Menu's "Gallery" button at frame 300, a
// double jump with the feather (frames 415 and 445, each held a quarter second) and an upward swipe
// across the middle of the swipe area's mark at frame 530; more lines may follow.
std::string walkScript(const View& view, const std::string& more)
{
    auto at = [](int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y) + "\n"; };
    const std::string gallery = at(view.buttonX(936), view.buttonY(220));
    const std::string jump = at(view.buttonX(996), view.buttonY(80));
    const int swipeX = view.px(568);
    return "300 touch-begin 1" + gallery + "302 touch-end 1" + gallery +  //
           "415 touch-begin 2" + jump + "430 touch-end 2" + jump +         //
           "445 touch-begin 2" + jump + "460 touch-end 2" + jump +         //
           "530 touch-begin 4" + at(swipeX, view.py(70)) +                 //
           "531 touch-move 4" + at(swipeX, view.py(70) - view.points(80)) +  //
           "532 touch-end 4" + at(swipeX, view.py(70) - view.points(80)) + more;
}

// The shots every walk takes, whatever its shape.
const std::vector<int> kWalkShots = {490, 528, 552, 572, 590, 718, 900, 925};

// The game-over screen's "Checkpoint" tapped at frame 890, after the second enemy ended the run.
std::string checkpointTap(const View& view)
{
    const std::string at = " " + view.tapAt(568, 380) + "\n";
    return "890 touch-begin 5" + at + "892 touch-end 5" + at;
}

std::vector<std::string> walkArguments(const kxtest::TempDir& dir, int frames, std::vector<int> shots,
                                       const std::string& size)
{
    std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(frames), "--input",
                                          dir.file("walk.txt")};
    if (!size.empty()) {
        arguments.insert(arguments.end(), {"--size", size});
    }
    shots.insert(shots.end(), kWalkShots.begin(), kWalkShots.end());
    std::sort(shots.begin(), shots.end());
    shots.erase(std::unique(shots.begin(), shots.end()), shots.end());
    for (int frame : shots) {
        arguments.push_back("--screenshot");
        arguments.push_back(std::to_string(frame) + ":" + dir.file(std::to_string(frame) + ".png"));
    }
    arguments.push_back(kSample);
    return arguments;
}

// A walk in a window of another shape, run in a child process of its own with its own progress
// folders while the main walk runs.
struct ShapeWalk {
    View view;
    kxtest::TempDir dir;
    pid_t child = -1;

    ShapeWalk(int w, int h) : view(w, h) {}
    ShapeWalk(const ShapeWalk&) = delete;
    ShapeWalk& operator=(const ShapeWalk&) = delete;
    // A walk still running is waited for before its folder goes.
    ~ShapeWalk() { finished(); }

    // With more shots than every walk takes.
    void start(const std::vector<int>& shots = {})
    {
        dir.write("walk.txt", walkScript(view, checkpointTap(view)));
        const std::vector<std::string> arguments =
            walkArguments(dir, 930, shots, std::to_string(view.width) + "x" + std::to_string(view.height));
        child = fork();
        if (child == 0) {
            setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
            setenv("XDG_DATA_HOME", dir.file("share").c_str(), 1);
            const PlayerRun run = runPlayer(dir, dir.path(), arguments, std::chrono::seconds(240));
            _exit(run.status == 0 && run.err.empty() ? 0 : 1);
        }
    }
    // Waits for the walk once; true when it ran to its end without errors.
    bool finished()
    {
        int status = 0;
        const bool ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        child = -1;
        return ok;
    }
    Screenshot shot(int frame) const
    {
        return Screenshot(dir.file(std::to_string(frame) + ".png"), static_cast<unsigned>(view.width),
                          static_cast<unsigned>(view.height));
    }
};

// The frames of the walk's start while the lamp (x 800, y 480; its light reaches 200 points each
// way) passes, every other one.
std::vector<int> lampFrames()
{
    std::vector<int> frames;
    for (int frame = 316; frame <= 410; frame += 2) {
        frames.push_back(frame);
    }
    return frames;
}

// How much brighter than the pixels two columns to each side a line along one of the diagonals from
// the lamp's centre is, 40 to 160 points out (where its glow shows): the median over the line of
// each pixel's red, green and blue sum minus its neighbours' mean, the largest of the four directions
// and of the lines within two columns of the exact diagonal. The smooth glow and a few pixels of
// anything else crossing give about 0; a line drawn twice along it, 15 or more.
double brightestDiagonal(const View& view, const Screenshot& shot, int frame)
{
    const double cx = view.pixelX(walkX(800, frame));
    const double cy = view.pixelY(480);
    const int w = static_cast<int>(shot.width());
    const int h = static_cast<int>(shot.height());
    auto sum = [&shot](int x, int y) {
        const Rgb p = shot.at(x, y);
        return p.r + p.g + p.b;
    };
    double brightest = 0.0;
    for (const auto& [sx, sy] : std::vector<std::pair<int, int>>{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
        for (int k = -2; k <= 2; ++k) {
            std::vector<double> rise;
            for (int t = view.points(40); t < view.points(160); ++t) {
                const int x = static_cast<int>(std::lround(cx + sx * t + k));
                const int y = static_cast<int>(std::lround(cy + sy * t));
                if (x >= 2 && x < w - 2 && y >= 0 && y < h) {
                    rise.push_back(sum(x, y) - (sum(x - 2, y) + sum(x + 2, y)) / 2.0);
                }
            }
            if (rise.size() >= 20) {
                std::nth_element(rise.begin(), rise.begin() + rise.size() / 2, rise.end());
                brightest = std::max(brightest, rise[rise.size() / 2]);
            }
        }
    }
    return brightest;
}

// The lamp's glow is smooth along its diagonals as it passes: no line of light drawn twice.
void expectCleanGlow(const View& view, const std::function<Screenshot(int)>& shot)
{
    SCOPED_TRACE(std::to_string(view.width) + " x " + std::to_string(view.height));
    for (int frame : lampFrames()) {
        const Screenshot glow = shot(frame);
        ASSERT_TRUE(glow.ok()) << frame;
        EXPECT_LT(brightestDiagonal(view, glow, frame), 6.0) << "a line along the lamp's diagonal at frame " << frame;
    }
}

// The checks of fair play, at any shape: the shots of one walk and where the design lands in them.
void expectFairWalk(const View& view, const std::function<Screenshot(int)>& shot)
{
    SCOPED_TRACE(std::to_string(view.width) + " x " + std::to_string(view.height));
    const int w = view.width;
    // The enemies walk on the floor: their lane's rows.
    const int laneTop = view.py(142);
    const int laneBottom = view.py(98);

    // Each enemy shows 60 frames (540 points) or more before it reaches the runner, which keeps to
    // the left part of the view: Foe A (x 3030) meets the runner near frame 613, Foe B (x 4530) near
    // frame 780.
    for (const auto& [frame, name] : std::vector<std::pair<int, std::string>>{{552, "Foe A"}, {718, "Foe B"}}) {
        SCOPED_TRACE(name);
        const Screenshot early = shot(frame);
        ASSERT_TRUE(early.ok());
        const Box runner = runnerIn(early);
        ASSERT_FALSE(runner.empty());
        EXPECT_LT(runner.centreX(), w * 2 / 5) << "the runner in the left part of the view";
        EXPECT_TRUE(upright(early, runner));
        const Box foe = boxOf(early, kEnemy, runner.x1 + 1, laneTop, w, laneBottom);
        EXPECT_GT(foe.count, view.points(18) * view.points(18)) << "in view";
        EXPECT_GE(foe.x0 - runner.x1, view.points(540) - 4) << "60 frames away";
        EXPECT_LT(foe.x1, w - 1) << "wholly inside the view's right edge";
    }

    // At the top of the feathered double jump the runner is upright and wholly in view, and the
    // floor is in view below it; it lands upright on the floor.
    const Screenshot top = shot(490);
    ASSERT_TRUE(top.ok());
    const Box high = runnerIn(top);
    ASSERT_FALSE(high.empty());
    EXPECT_GT(high.y0, 0) << "wholly in view";
    EXPECT_LT(high.y1, view.py(250)) << "well off the floor: the jumps were taken";
    EXPECT_TRUE(upright(top, high));
    const Box floor = boxOf(top, kFloor, 0, view.py(200), w, view.height);
    EXPECT_GT(floor.x1 - floor.x0, w * 3 / 4) << "the floor across the view";
    EXPECT_NEAR(floor.y0, view.py(96), 3) << "the floor's top where the walk starts it";
    const Screenshot landed = shot(552);
    const Box down = runnerIn(landed);
    EXPECT_TRUE(upright(landed, down));
    EXPECT_NEAR(down.y1, view.py(127), 3) << "standing on the floor (its legs below its body)";

    // The swipe area's mark shows at the bottom middle (an arrow on its left), and an upward swipe
    // starting inside it lifts the lifter (x 3000, y 480) for a second.
    const Screenshot before = shot(528), after = shot(590);
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_TRUE(white(before.at(view.px(448), view.py(70)))) << "the mark's left arrow";
    const Box lifterBefore = boxOf(before, kLifter, view.px(walkX(3000, 528) - 40), 0, w, view.py(400));
    const Box lifterAfter = boxOf(after, kLifter, view.px(walkX(3000, 590) - 40), 0, view.px(walkX(3000, 590) + 40),
                                  view.py(400));
    ASSERT_FALSE(lifterBefore.empty());
    ASSERT_FALSE(lifterAfter.empty());
    EXPECT_NEAR(lifterBefore.centreY(), view.py(480), 3);
    EXPECT_LT(lifterAfter.centreY(), lifterBefore.centreY() - view.points(25));

    // Frame 572, as the shield is picked up: its flash whitens the whole window, every corner.
    const Screenshot flash = shot(572);
    ASSERT_TRUE(flash.ok());
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {w - 3, 2}, {2, view.height - 3},
                                                               {w - 3, view.height - 3}}) {
        const Rgb p = flash.at(x, y);
        EXPECT_GT(std::min({p.r, p.g, p.b}), 215) << "the flash at (" << x << ", " << y << ")";
    }

    // The restart at the checkpoint (tapped at frame 890, applied a few frames later) puts the runner
    // back in the left part of the view with the second enemy a second or more away, and brings the
    // balloon back over the screen's middle.
    const Screenshot restarted = shot(900);
    ASSERT_TRUE(restarted.ok());
    const Box back = runnerIn(restarted);
    ASSERT_FALSE(back.empty());
    EXPECT_LT(back.centreX(), w * 2 / 5);
    const Box foeB = boxOf(restarted, kEnemy, back.x1 + 1, laneTop, w, laneBottom);
    ASSERT_FALSE(foeB.empty()) << "the second enemy in view";
    EXPECT_GE(foeB.x0 - back.x1, view.points(540)) << "a second (60 frames) away";
    const Box balloonBack = boxOf(shot(925), kBalloon, 0, 0, w, view.py(400));
    ASSERT_FALSE(balloonBack.empty()) << "the balloon is back";
    EXPECT_NEAR(balloonBack.centreX(), view.px(560), view.points(30));
}

TEST(KxplayerGallery, EveryEffectComponentPowerupAndTheStreamedTuneShowOnAFairWalkAtEveryWindowShape)
{
    if (readWholeFile(kSample + "/data/data.pkg").empty()) {
        GTEST_SKIP() << "the sample game is not written under " << kSample;
    }
    ShapeWalk wide(1600, 600), square(800, 800);
    wide.start(lampFrames());
    square.start();

    kxtest::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.file("share").c_str(), 1);
    const View design(1136, 640);
    dir.write("walk.txt", walkScript(design,
                                     "# the plain button on the game field, pressed and held while it scrolls past\n"
                                     "324 touch-begin 6 60 190\n"
                                     "328 touch-end 6 60 190\n"
                                     "# a jump before the feather\n"
                                     "340 touch-begin 2 996 560\n"
                                     "343 touch-end 2 996 560\n"
                                     "# Action held for 40 frames: the hopper jumps, the slider slides\n"
                                     "520 touch-begin 3 140 560\n"
                                     "560 touch-end 3 140 560\n"
                                     "# the runner ran into the second enemy: the game-over screen's Checkpoint\n" +
                                         checkpointTap(design)));
    std::vector<int> shots = {323, 326, 350, 355, 360, 365, 370, 380, 420, 430, 470, 480,
                              500, 515, 568, 600, 615, 645, 650, 680, 880};
    const std::vector<int> lampShots = lampFrames();
    shots.insert(shots.end(), lampShots.begin(), lampShots.end());
    const PlayerRun run = runPlayer(dir, dir.path(), walkArguments(dir, 930, shots, ""), std::chrono::seconds(240));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string& log = run.out;
    auto shot = [&dir](int frame) { return Screenshot(dir.file(std::to_string(frame) + ".png"), 1136u, 640u); };

    expectFairWalk(design, shot);
    EXPECT_TRUE(wide.finished()) << readWholeFile(wide.dir.file("stderr.txt"));
    expectFairWalk(wide.view, [&wide](int frame) { return wide.shot(frame); });
    expectCleanGlow(design, shot);
    expectCleanGlow(wide.view, [&wide](int frame) { return wide.shot(frame); });
    EXPECT_TRUE(square.finished()) << readWholeFile(square.dir.file("stderr.txt"));
    expectFairWalk(square.view, [&square](int frame) { return square.shot(frame); });

    // The plain button on the game field (x 150, y 450) scrolls with the world; its "Interval" does
    // not keep it out. Pressed, it shows its picture tinted grey (128 of 255).
    const Screenshot fieldNormal = shot(323), fieldPressed = shot(326);
    ASSERT_TRUE(fieldNormal.ok() && fieldPressed.ok());
    // Above its mark "TAP".
    const Rgb normal = fieldNormal.at(static_cast<int>(walkX(150, 323)), 162);
    const Rgb pressed = fieldPressed.at(static_cast<int>(walkX(150, 326)), 162);
    EXPECT_GT(normal.g, normal.r + 50) << "the field button, green";
    EXPECT_GT(normal.g, normal.b + 50) << "the field button, green";
    EXPECT_NEAR(pressed.g, normal.g * 128 / 255, 12) << "the pressed look: its picture tinted grey";
    EXPECT_NEAR(pressed.r, normal.r * 128 / 255, 12);
    const int fieldX = static_cast<int>(walkX(150, 323));
    EXPECT_GT(boxWhere(fieldNormal, fieldX - 55, 168, fieldX + 55, 213, white).count, 1000) << "its mark, TAP";

    // Frame 350: the lamp (x 800, y 480) lights the sky round it; the block 80 points to its right
    // leaves the sky beyond it unlit, while the sky as far to the lamp's left is lit.
    const Screenshot first = shot(350);
    ASSERT_TRUE(first.ok());
    const int lamp = static_cast<int>(walkX(800, 350));
    const int sky = meanRed(first, lamp - 312, 145, lamp - 262, 175);
    EXPECT_GT(meanRed(first, lamp - 42, 145, lamp + 38, 175), sky + 80) << "the lamp's centre";
    EXPECT_GT(meanRed(first, lamp - 132, 145, lamp - 82, 175), sky + 40) << "lit, 80 to 130 points left of the lamp";
    EXPECT_LT(meanRed(first, lamp + 108, 145, lamp + 158, 175), sky + 10) << "in the block's shadow";

    // The motor keeps the balloon over the screen's middle while the world scrolls; its ribbon
    // trails white behind (left of) it.
    const Box balloon = boxOf(first, kBalloon, 0, 0, 1136, 300);
    ASSERT_FALSE(balloon.empty());
    EXPECT_NEAR(balloon.centreX(), 561, 12);
    int ribbon = 0;
    int ahead = 0;
    for (int y = balloon.y1 - 30; y < balloon.y1 + 20; ++y) {
        for (int x = balloon.x0 - 240; x < balloon.x0; ++x) {
            ribbon += white(first.at(x, y)) ? 1 : 0;
        }
        for (int x = balloon.x1 + 1; x < balloon.x1 + 240; ++x) {
            ahead += white(first.at(x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(ribbon, 400) << "the trail's pixels behind the balloon";
    EXPECT_EQ(ahead, 0) << "nothing ahead of it";
    // From the start the ribbon trails from the basket: no streak from the window's corner.
    EXPECT_LT(boxWhere(fieldNormal, 250, 100, 530, 380, white).count, 20) << "white between the corner and the balloon";
    // It waves: the middle row of its columns climbs and falls along it, more in some frames than others.
    int widest = 0;
    for (int frame : {365, 480, 500}) {
        const Screenshot waving = shot(frame);
        ASSERT_TRUE(waving.ok());
        int low = 640, high = 0;
        for (int x = balloon.x0 - 240; x < balloon.x0; ++x) {
            const Box column = boxWhere(waving, x, 0, x + 1, 130, white);
            if (!column.empty()) {
                low = std::min(low, column.centreY());
                high = std::max(high, column.centreY());
            }
        }
        widest = std::max(widest, high - low);
    }
    EXPECT_GE(widest, 25) << "rows the ribbon's middle spans";
    const Screenshot late = shot(650);
    ASSERT_TRUE(late.ok());
    const Box lateBalloon = boxOf(late, kBalloon, 0, 0, 1136, 300);
    ASSERT_FALSE(lateBalloon.empty());
    EXPECT_NEAR(lateBalloon.centreX(), balloon.centreX(), 12);
    EXPECT_NEAR(lateBalloon.y0, balloon.y0, 24) << "the motor's upward speed keeps its height (the feather's lighter "
                                                    "gravity lifts it a little for a while)";

    // The flag (x 1200) waves: its outline differs between frames.
    const std::vector<int> flagBefore = flagOutline(first);
    const std::vector<int> flagAfter = flagOutline(shot(365));
    ASSERT_GT(flagBefore.size(), 120u);
    ASSERT_GT(flagAfter.size(), 120u);
    int moved = 0;
    for (std::size_t i = 0; i < std::min(flagBefore.size(), flagAfter.size()); ++i) {
        moved += std::abs(flagBefore[i] - flagAfter[i]) >= 3 ? 1 : 0;
    }
    EXPECT_GT(moved, 20) << "columns whose top edge moved";

    // The feather (x 1130), met near frame 403: a pale vane along a dark quill, gone from the field
    // once picked up, with no number drifting off.
    const Screenshot featherShown = shot(380);
    ASSERT_TRUE(featherShown.ok());
    const int featherAt = static_cast<int>(walkX(1130, 380));
    EXPECT_GT(boxWhere(featherShown, featherAt - 22, 478, featherAt + 22, 522, white).count, 150) << "its vane";
    EXPECT_GT(boxOf(featherShown, Rgb{70, 80, 110}, featherAt - 22, 478, featherAt + 22, 522, 20).count, 10)
        << "its quill";
    const Screenshot featherGone = shot(420);
    ASSERT_TRUE(featherGone.ok());
    const int feather = static_cast<int>(walkX(1130, 420));
    EXPECT_EQ(boxWhere(featherGone, feather - 12, 488, feather + 12, 512, white).count, 0) << "its place";
    EXPECT_EQ(boxWhere(featherGone, feather, 380, feather + 120, 500, white).count, 0) << "no reward label";

    // Frame 430: sparks (x 1500, y 420) fly yellow and orange round their fountain, with no dark
    // puffs among them.
    const Screenshot sparksShot = shot(430);
    ASSERT_TRUE(sparksShot.ok());
    const int fountain = static_cast<int>(walkX(1500, 430));
    const Box bright = boxWhere(sparksShot, fountain - 100, 40, fountain + 100, 300,
                                [](const Rgb& p) { return p.r > 200 && p.g > 80 && p.b < 120; });
    EXPECT_GT(bright.count, 150);
    EXPECT_NEAR(bright.centreX(), fountain, 40);
    EXPECT_LT(boxWhere(sparksShot, fountain - 100, 40, fountain + 100, 300,
                       [](const Rgb& p) {
                           const int high = std::max({p.r, p.g, p.b});
                           return high < 110 && high - std::min({p.r, p.g, p.b}) < 30;
                       })
                  .count,
              10)
        << "dark grey pixels";

    // Frame 470: the pond (x 1800, y 260) shows the white block standing above it (y 340) upside
    // down, tinted blue.
    const Screenshot pondShot = shot(470);
    ASSERT_TRUE(pondShot.ok());
    const int pond = static_cast<int>(walkX(1800, 470));
    EXPECT_GT(boxWhere(pondShot, pond - 40, 270, pond + 40, 330, white).count, 1000) << "the block itself";
    const Box reflection = boxWhere(pondShot, pond - 40, 340, pond + 40, 420, [](const Rgb& p) {
        return p.b > 220 && p.b > p.r + 60 && p.b > p.g + 30 && p.r > 80;
    });
    EXPECT_GT(reflection.count, 1000) << "its reflected copy, light blue";
    EXPECT_GT(boxWhere(pondShot, pond - 150, 340, pond + 150, 420, [](const Rgb& p) { return p.b > p.r + 100; })
                  .count,
              15000)
        << "the pond reads blue";

    // The feather makes the double jump after it far higher than the plain jump before it.
    const Screenshot a = shot(355), b = shot(360), c = shot(365), d = shot(370);
    const Screenshot e = shot(480), f = shot(490), g = shot(500);
    const int before = highestRunnerTop({&a, &b, &c, &d});
    const int after = highestRunnerTop({&e, &f, &g});
    EXPECT_LT(after, before - 100) << "highest top " << before << " before the feather, " << after << " after";

    // Action pressed at frame 520 and held to 560: the hopper (x 2200, y 480) rises over its shadow
    // and the slider (x 2600, y 490) shows its flat bar only while the button is held.
    const Screenshot rest = shot(515), held = shot(552), released = shot(568);
    ASSERT_TRUE(rest.ok() && held.ok() && released.ok());
    const int hopperRest = static_cast<int>(walkX(2200, 515)), hopperHeld = static_cast<int>(walkX(2200, 552));
    const Box hopperAtRest = boxOf(rest, kHopper, hopperRest - 40, 60, hopperRest + 40, 260);
    const Box hopperUp = boxOf(held, kHopper, hopperHeld - 40, 0, hopperHeld + 40, 260);
    ASSERT_FALSE(hopperAtRest.empty());
    ASSERT_FALSE(hopperUp.empty());
    EXPECT_LT(hopperUp.y0, hopperAtRest.y0 - 30) << "the iso jump lifts its picture";
    EXPECT_TRUE(clearBelowTheBalloon(held, hopperUp));
    EXPECT_GT(boxOf(held, Rgb{71, 92, 113}, hopperHeld - 40, 110, hopperHeld + 40, 200, 12).count, 200)
        << "its shadow stays below";
    const int sliderRest = static_cast<int>(walkX(2600, 515)), sliderHeld = static_cast<int>(walkX(2600, 552));
    EXPECT_EQ(boxOf(rest, kSlideBar, sliderRest - 120, 90, sliderRest + 120, 210).count, 0);
    EXPECT_GT(boxOf(held, kSlideBar, sliderHeld - 120, 90, sliderHeld + 120, 210).count, 1000) << "sliding";
    EXPECT_LT(boxOf(held, kSliderPost, sliderHeld - 40, 90, sliderHeld + 40, 210).count, 20)
        << "the upright post hidden while it slides";
    EXPECT_GT(boxOf(rest, kSliderPost, sliderRest - 40, 90, sliderRest + 40, 210).count, 800) << "upright at rest";
    EXPECT_EQ(boxOf(released, kSlideBar, 0, 90, 1136, 210).count, 0) << "released";

    // The wheel (x 3400, y 490) turns by itself: the rotation mapper shows another coloured frame,
    // never the grey picture of its own, and the picture itself stays upright.
    const Screenshot wheelEarly = shot(615), wheelLater = shot(645);
    ASSERT_TRUE(wheelEarly.ok() && wheelLater.ok());
    const int wheelX = static_cast<int>(walkX(3400, 615));
    const Rgb wheelA = wheelEarly.at(wheelX + 10, 160);
    const Rgb wheelB = wheelLater.at(static_cast<int>(walkX(3400, 645)) + 10, 160);
    EXPECT_FALSE(near(wheelA, Rgb{150, 150, 150}, 20));
    EXPECT_FALSE(near(wheelB, Rgb{150, 150, 150}, 20));
    EXPECT_FALSE(near(wheelA, wheelB, 30)) << "another frame half a second later";
    EXPECT_TRUE(near(wheelEarly.at(wheelX, 130), Rgb{30, 30, 30}, 20)) << "the notch stays at the top";

    // The shield (x 2630, met near frame 572), a violet badge unlike the gold coins, flashes the
    // camera, rings the runner while it lasts, and the runner goes through the first enemy (x 3030)
    // unharmed: the enemy is gone at frame 650.
    const int badge = static_cast<int>(walkX(2630, 552));
    EXPECT_GT(boxOf(held, Rgb{130, 50, 200}, badge - 25, 470, badge + 25, 530).count, 300) << "the shield";
    const std::size_t flash = log.find("[KXPScreenScene] - flash: 0.200000");
    EXPECT_NE(flash, std::string::npos) << log;
    const Screenshot foeShot = shot(600), afterFoe = shot(650);
    ASSERT_TRUE(foeShot.ok() && afterFoe.ok());
    const Box ringed = runnerIn(foeShot);
    ASSERT_FALSE(ringed.empty());
    EXPECT_GT(boxOf(foeShot, kRing, ringed.x0 - 40, ringed.y0 - 40, ringed.x1 + 40, ringed.y1 + 40, 20).count, 300)
        << "the ring round the shielded runner";
    const Box bare = runnerIn(held);
    EXPECT_EQ(boxOf(held, kRing, bare.x0 - 40, bare.y0 - 40, bare.x1 + 40, bare.y1 + 40, 20).count, 0)
        << "no ring before the shield";
    const Box lifted = boxOf(foeShot, kLifter, 0, 0, 1136, 300);
    ASSERT_FALSE(lifted.empty());
    EXPECT_TRUE(clearBelowTheBalloon(foeShot, lifted));
    const int foe = static_cast<int>(walkX(3030, 600));
    EXPECT_GT(boxOf(foeShot, kEnemy, foe - 50, 480, foe + 50, 560).count, 300);
    EXPECT_EQ(boxOf(afterFoe, kEnemy, 0, 460, 1136, 560).count, 0);
    EXPECT_FALSE(runnerIn(afterFoe).empty()) << "still running";

    // The checkpoint (x 3730) stands marked by its own green pennant, unlike the floor's planks.
    const Screenshot marked = shot(680);
    ASSERT_TRUE(marked.ok());
    const int post = static_cast<int>(walkX(3730, 680));
    EXPECT_GT(boxOf(marked, kPennant, post - 30, 440, post + 30, 520).count, 150);

    // The second enemy ends the run once the shield is over. On the game-over screen the balloon
    // keeps above the title, and "Checkpoint" stays inside its button; the button starts again at the
    // checkpoint, far past the lamp (the enemy's distance and the balloon are checked at every shape).
    const std::size_t death = log.find("deathAnimationDidEnd --- ");
    ASSERT_NE(death, std::string::npos) << log;
    EXPECT_GT(death, flash);
    const Screenshot over = shot(880);
    ASSERT_TRUE(over.ok());
    const Box title = boxWhere(over, 300, 130, 836, 215, white);
    EXPECT_GT(title.count, 500) << "GAME OVER";
    const Box overBalloon = wholeShot(over, kBalloon);
    ASSERT_FALSE(overBalloon.empty());
    EXPECT_LT(overBalloon.y1 + 20, title.y0) << "the balloon above the title, clear of it";
    EXPECT_EQ(boxWhere(over, 0, title.y0 - 4, 1136, title.y1 + 4, white).count, title.count)
        << "no ribbon beside the title";
    const Box button = boxOf(over, Rgb{60, 170, 80}, 300, 200, 836, 320);
    const Box text = boxWhere(over, button.x0 + 2, button.y0 + 2, button.x1 - 1, button.y1 - 1, white);
    EXPECT_GT(text.count, 300) << "Checkpoint";
    EXPECT_GE(text.x0 - button.x0, 10) << "a margin left of the text";
    EXPECT_GE(button.x1 - text.x1, 10) << "a margin right of the text";
    EXPECT_NE(log.find("Restore Camera Positon: -3400.000000", death), std::string::npos) << log;
    const Screenshot again = shot(925);
    ASSERT_TRUE(again.ok());
    // No grey of the lamp's block; the runner's eye, drawn between pixels, may blend to that grey.
    const Box restartedRunner = runnerIn(again);
    ASSERT_FALSE(restartedRunner.empty());
    EXPECT_EQ(boxOf(again, Rgb{60, 60, 70}, 0, 0, 1136, 560).count,
              boxOf(again, Rgb{60, 60, 70}, restartedRunner.x0, restartedRunner.y0, restartedRunner.x1 + 1,
                    restartedRunner.y1 + 1)
                  .count);

    // The tune, 30 s of PCM at 22050 Hz, streams; the motor went with the world it drove in.
    EXPECT_NE(log.find("[AudioCache] streaming "), std::string::npos) << log;
    EXPECT_NE(log.find(": 1323000 bytes of PCM"), std::string::npos) << log;
    EXPECT_NE(log.find("[KXComponentMotor] deallocate", death), std::string::npos) << log;
}

} // namespace
