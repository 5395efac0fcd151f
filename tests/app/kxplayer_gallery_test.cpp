// The real player walks the sample's "Gallery" world headless, reached from the Menu's "Gallery"
// button as a player reaches it: the lamp's light and the shadow of the block beside it, the waving
// flag, the sparks, the pond's reflection, the balloon that a motor keeps over the screen with the
// ribbon trailing behind it and its tune streamed, the iso jump and slide of the "Action" button, the
// move of an upward swipe, the wheel's rotation mapper, and the feather, shield and checkpoint on the
// runner's path, and the plain button standing on the game field. The world scrolls 7 points a frame from frame 316: a thing placed at x X is at
// X - 7 x (frame - 316) on the screen. Pixels are counted from the top left (y = 640 - design y).

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/support/TempDir.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::near;
using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::Rgb;
using kxtest::runPlayer;
using Screenshot = kxtest::SampleShot;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

const Rgb kRunner{40, 90, 220};
const Rgb kBalloon{230, 40, 150};
const Rgb kFlag{220, 40, 40};
const Rgb kReflectedStatue{141, 180, 33};
const Rgb kHopper{240, 120, 20};
const Rgb kSlideBar{150, 255, 60};
const Rgb kLifter{0, 200, 220};
const Rgb kEnemy{210, 40, 40};

// Loading ends before frame 300; the Menu closes in 6 frames and the world starts at frame 316.
const char* const kScript =
    "# the Menu's Gallery button\n"
    "300 touch-begin 1 936 420\n"
    "302 touch-end 1 936 420\n"
    "# the plain button on the game field, pressed and held while it scrolls past\n"
    "324 touch-begin 6 100 190\n"
    "328 touch-end 6 100 190\n"
    "# a jump before the feather and one after it\n"
    "340 touch-begin 2 996 560\n"
    "343 touch-end 2 996 560\n"
    "415 touch-begin 2 996 560\n"
    "418 touch-end 2 996 560\n"
    "# Action held for 40 frames: the hopper jumps, the slider slides\n"
    "560 touch-begin 3 140 560\n"
    "600 touch-end 3 140 560\n"
    "# an upward swipe on the swipe area lifts the lifter\n"
    "620 touch-begin 4 568 590\n"
    "621 touch-move 4 568 530\n"
    "622 touch-end 4 568 530\n"
    "# the runner ran into the second enemy: the game-over screen's Checkpoint\n"
    "940 touch-begin 5 568 260\n"
    "942 touch-end 5 568 260\n";

const int kShots[] = {323, 326, 350, 360, 365, 370, 375, 430, 470, 480, 490, 500, 555, 590, 600, 610, 615, 650, 690, 720, 930, 975};

// Every channel within the tolerance (kxtest::near builds a message for each miss: too slow for
// whole-screen scans).
bool sameColour(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The bounding box of a colour's pixels in a rectangle; empty when there are none.
struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, count = 0;
    bool empty() const { return count == 0; }
    int centreX() const { return (x0 + x1) / 2; }
};

Box boxOf(const Screenshot& shot, const Rgb& colour, int x0, int y0, int x1, int y1, int tolerance = 12)
{
    Box box;
    for (int y = std::max(y0, 0); y < std::min(y1, 640); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, 1136); ++x) {
            if (sameColour(shot.at(x, y), colour, tolerance)) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
                ++box.count;
            }
        }
    }
    return box;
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
    const Box cloth = boxOf(shot, kFlag, 0, 150, 1136, 290);
    std::vector<int> tops;
    if (cloth.empty()) {
        return tops;
    }
    for (int x = cloth.x0; x <= cloth.x1; ++x) {
        int top = -1;
        for (int y = 150; y < 290 && top < 0; ++y) {
            top = sameColour(shot.at(x, y), kFlag, 12) ? y : -1;
        }
        tops.push_back(top);
    }
    return tops;
}

// The highest the runner's top came in these shots (the smallest y).
int highestRunnerTop(const std::vector<const Screenshot*>& shots)
{
    int top = 640;
    for (const Screenshot* shot : shots) {
        const Box runner = boxOf(*shot, kRunner, 150, 0, 1136, 560, 10);
        if (!runner.empty()) {
            top = std::min(top, runner.y0);
        }
    }
    return top;
}

TEST(KxplayerGallery, EveryEffectComponentPowerupAndTheStreamedTuneShowOnTheWalkFromTheMenu)
{
    if (readWholeFile(kSample + "/data/data.pkg").empty()) {
        GTEST_SKIP() << "the sample game is not written under " << kSample;
    }
    kxtest::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.file("share").c_str(), 1);
    dir.write("gallery.txt", kScript);
    std::vector<std::string> arguments = {"--headless", "--frames", "980", "--input", dir.file("gallery.txt")};
    for (int frame : kShots) {
        arguments.push_back("--screenshot");
        arguments.push_back(std::to_string(frame) + ":" + std::to_string(frame) + ".png");
    }
    arguments.push_back(kSample);
    const PlayerRun run = runPlayer(dir, dir.path(), arguments, std::chrono::seconds(240));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string& log = run.out;
    auto shot = [&dir](int frame) { return Screenshot(dir.file(std::to_string(frame) + ".png")); };

    // The plain button on the game field (x 150, y 450) scrolls with the world; its "Interval" does
    // not keep it out. Pressed, it shows its picture tinted grey (128 of 255).
    const Screenshot fieldNormal = shot(323), fieldPressed = shot(326);
    ASSERT_TRUE(fieldNormal.ok() && fieldPressed.ok());
    const Rgb normal = fieldNormal.at(150 - 7 * 7, 190);
    const Rgb pressed = fieldPressed.at(150 - 7 * 10, 190);
    EXPECT_GT(normal.g, normal.r + 50) << "the field button, green";
    EXPECT_GT(normal.g, normal.b + 50) << "the field button, green";
    EXPECT_NEAR(pressed.g, normal.g * 128 / 255, 12) << "the pressed look: its picture tinted grey";
    EXPECT_NEAR(pressed.r, normal.r * 128 / 255, 12);

    // Frame 350: the lamp at x 562 lights the sky round it; the block at x 642 leaves the sky to its
    // right unlit, while the sky as far to the lamp's left is lit.
    const Screenshot first = shot(350);
    ASSERT_TRUE(first.ok());
    const int sky = meanRed(first, 250, 185, 300, 215);
    EXPECT_GT(meanRed(first, 520, 185, 600, 215), sky + 80) << "the lamp's centre";
    EXPECT_GT(meanRed(first, 430, 185, 480, 215), sky + 40) << "lit, 80 to 130 points left of the lamp";
    EXPECT_LT(meanRed(first, 670, 185, 720, 215), sky + 10) << "in the block's shadow, as far right of the lamp";

    // The motor keeps the balloon over the screen's middle while the world scrolls 2380 points; its
    // ribbon trails white behind (left of) it.
    const Box balloon = boxOf(first, kBalloon, 0, 0, 1136, 300);
    ASSERT_FALSE(balloon.empty());
    EXPECT_NEAR(balloon.centreX(), 561, 12);
    int ribbon = 0;
    int ahead = 0;
    for (int y = balloon.y1 - 30; y < balloon.y1 + 20; ++y) {
        for (int x = balloon.x0 - 240; x < balloon.x0; ++x) {
            const Rgb p = first.at(x, y);
            ribbon += p.r > 225 && p.g > 225 && p.b > 225 ? 1 : 0;
        }
        for (int x = balloon.x1 + 1; x < balloon.x1 + 240; ++x) {
            const Rgb p = first.at(x, y);
            ahead += p.r > 225 && p.g > 225 && p.b > 225 ? 1 : 0;
        }
    }
    EXPECT_GT(ribbon, 400) << "the trail's pixels behind the balloon";
    EXPECT_EQ(ahead, 0) << "nothing ahead of it";
    const Screenshot late = shot(690);
    ASSERT_TRUE(late.ok());
    const Box lateBalloon = boxOf(late, kBalloon, 0, 0, 1136, 300);
    ASSERT_FALSE(lateBalloon.empty());
    EXPECT_NEAR(lateBalloon.centreX(), balloon.centreX(), 12);
    EXPECT_NEAR(lateBalloon.y0, balloon.y0, 12) << "the motor's upward speed keeps its height";

    // The flag (from x 962 at frame 350, 857 at frame 365) waves: its outline differs between frames.
    const std::vector<int> flagBefore = flagOutline(first);
    const std::vector<int> flagAfter = flagOutline(shot(365));
    ASSERT_GT(flagBefore.size(), 120u);
    ASSERT_GT(flagAfter.size(), 120u);
    int moved = 0;
    for (std::size_t i = 0; i < std::min(flagBefore.size(), flagAfter.size()); ++i) {
        moved += std::abs(flagBefore[i] - flagAfter[i]) >= 3 ? 1 : 0;
    }
    EXPECT_GT(moved, 20) << "columns whose top edge moved";

    // Frame 430: sparks fly round x 702, y 220 (grey and white over the blue sky).
    const Screenshot sparksShot = shot(430);
    ASSERT_TRUE(sparksShot.ok());
    int sparks = 0;
    for (int y = 40; y < 300; ++y) {
        for (int x = 600; x < 840; ++x) {
            const Rgb p = sparksShot.at(x, y);
            sparks += std::abs(p.r - p.b) < 40 && std::abs(p.g - p.b) < 40 ? 1 : 0;
        }
    }
    EXPECT_GT(sparks, 300);

    // Frame 500: the pond at x 512 (y 340 to 420) shows the yellow block standing above it (y 281 to
    // 318) upside down, tinted by the reflection shader.
    const Screenshot pondShot = shot(500);
    ASSERT_TRUE(pondShot.ok());
    EXPECT_GT(boxOf(pondShot, Rgb{255, 230, 0}, 470, 270, 560, 330).count, 1000) << "the block itself";
    const Box reflection = boxOf(pondShot, kReflectedStatue, 470, 330, 560, 430, 20);
    EXPECT_GT(reflection.count, 1000) << "its reflected copy";
    EXPECT_GT(reflection.y0, 330);

    // The feather (x 1000, met near frame 400) makes the jump after it far higher than the one before.
    const Screenshot a = shot(360), b = shot(365), c = shot(370), d = shot(375);
    const Screenshot e = shot(470), f = shot(480), g = shot(490);
    const int before = highestRunnerTop({&a, &b, &c, &d});
    const int after = highestRunnerTop({&e, &f, &g});
    EXPECT_LT(after, before - 100) << "highest top " << before << " before the feather, " << after << " after";

    // Action pressed at frame 560 and held to 600: the hopper (x 2200, y 200) rises over its shadow
    // and the slider (x 2600) shows its flat bar only while the button is held. (The shield's flash
    // pales the screen round frame 575.)
    const Screenshot rest = shot(555), held = shot(590), released = shot(610);
    ASSERT_TRUE(rest.ok() && held.ok() && released.ok());
    const Box hopperAtRest = boxOf(rest, kHopper, 400, 100, 650, 300);
    const Box hopperUp = boxOf(held, kHopper, 180, 0, 400, 300);
    ASSERT_FALSE(hopperAtRest.empty());
    ASSERT_FALSE(hopperUp.empty());
    EXPECT_LT(hopperUp.y0, hopperAtRest.y0 - 30) << "the iso jump lifts its picture";
    EXPECT_GT(boxOf(held, Rgb{71, 92, 113}, 180, 150, 400, 240, 12).count, 200) << "its shadow stays below";
    EXPECT_EQ(boxOf(rest, kSlideBar, 800, 150, 1050, 250).count, 0);
    EXPECT_GT(boxOf(held, kSlideBar, 580, 150, 800, 250).count, 1000) << "sliding";
    EXPECT_EQ(boxOf(released, kSlideBar, 500, 150, 900, 250).count, 0) << "released";

    // The upward swipe at frame 620 moves the lifter (x 3000, y 340) up for a second.
    const Screenshot swipeStart = shot(615);
    ASSERT_TRUE(swipeStart.ok());
    const Box lifterBefore = boxOf(swipeStart, kLifter, 800, 200, 1000, 450);
    const Box lifterAfter = boxOf(late, kLifter, 300, 0, 500, 450);
    ASSERT_FALSE(lifterBefore.empty());
    ASSERT_FALSE(lifterAfter.empty());
    EXPECT_LT(lifterAfter.y0, lifterBefore.y0 - 50);

    // The wheel (x 3400, y 200) turns by itself: the rotation mapper shows another coloured frame,
    // never the grey picture of its own, and the picture itself stays upright.
    const Screenshot wheelLater = shot(720);
    ASSERT_TRUE(wheelLater.ok());
    const Rgb wheelA = late.at(782 + 10, 200 + 10);
    const Rgb wheelB = wheelLater.at(572 + 10, 200 + 10);
    EXPECT_FALSE(near(wheelA, Rgb{150, 150, 150}, 20));
    EXPECT_FALSE(near(wheelB, Rgb{150, 150, 150}, 20));
    EXPECT_FALSE(near(wheelA, wheelB, 30)) << "another frame a third of a second later";
    EXPECT_TRUE(near(late.at(782, 180), Rgb{30, 30, 30}, 20)) << "the notch stays at the top";

    // The shield (x 2500, met near frame 562) flashes the camera, and the runner goes through the
    // first enemy (x 2900, at x 912 at frame 600) unharmed: the enemy is gone at frame 650.
    const std::size_t flash = log.find("[KXPScreenScene] - flash: 0.200000");
    EXPECT_NE(flash, std::string::npos) << log;
    const Screenshot foeShot = shot(600), afterFoe = shot(650);
    ASSERT_TRUE(foeShot.ok() && afterFoe.ok());
    EXPECT_GT(boxOf(foeShot, kEnemy, 860, 460, 960, 560).count, 300);
    EXPECT_EQ(boxOf(afterFoe, kEnemy, 0, 460, 1136, 560).count, 0);
    EXPECT_FALSE(boxOf(afterFoe, kRunner, 150, 400, 1136, 560, 10).empty()) << "still running";

    // The second enemy ends the run once the shield is over; the game-over screen's Checkpoint starts
    // again at the checkpoint (x 3900): the enemy is in view at once, the lamp nowhere.
    const std::size_t death = log.find("deathAnimationDidEnd --- ");
    ASSERT_NE(death, std::string::npos) << log;
    EXPECT_GT(death, flash);
    const Screenshot over = shot(930);
    ASSERT_TRUE(over.ok());
    const Rgb checkpointButton = over.at(568, 260);
    EXPECT_GT(checkpointButton.g, checkpointButton.r + 50) << "the Checkpoint button, green";
    EXPECT_GT(checkpointButton.g, checkpointButton.b + 50) << "the Checkpoint button, green";
    EXPECT_NE(log.find("Restore Camera Positon: -3700.000000", death), std::string::npos) << log;
    const Screenshot again = shot(975);
    ASSERT_TRUE(again.ok());
    EXPECT_GT(boxOf(again, kEnemy, 0, 440, 1136, 560).count, 300);
    EXPECT_EQ(boxOf(again, Rgb{60, 60, 70}, 0, 0, 1136, 560).count, 0);

    // The tune, 30 s of PCM at 22050 Hz, streams; the motor went with the world it drove in.
    EXPECT_NE(log.find("[AudioCache] streaming "), std::string::npos) << log;
    EXPECT_NE(log.find(": 1323000 bytes of PCM"), std::string::npos) << log;
    EXPECT_NE(log.find("[KXComponentMotor] deallocate", death), std::string::npos) << log;
}

} // namespace
