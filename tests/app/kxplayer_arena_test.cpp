// The real player plays the sample's arena ("World4") headless: the Menu's free "Arena" lock opens
// it at its start section; the arena's HUD shows that section's name and its unlocker opens the lock
// of the next section; the chosen green runner shoots the target down, a jump places a marker, the
// generator sends walkers that kill the runner, and the death flashes and shakes the camera; the
// beacon's animation shows its unit, sparks and light. Pixels are counted from the top left.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/SGDecodedImage.h"
#include "engine/store/SGUserDefaultStore.h"
#include "engine/platform/image/SGPNGImageDecoder.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/support/TempDir.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::countOf;
using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::runPlayer;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

using kxtest::near;
using kxtest::Rgb;
using Screenshot = kxtest::SampleShot;

const Rgb kTarget{230, 110, 20};
const Rgb kWalker{150, 40, 200};
const Rgb kMarker{0, 230, 230};
const Rgb kCore{255, 0, 255};
const Rgb kGreenButton{60, 170, 80};

// Loading ends before frame 300. Touch y = 640 - design y.
const char* const kScript =
    "# the Menu's Arena lock: opened free and followed\n"
    "300 touch-begin 1 200 420\n"
    "302 touch-end 1 200 420\n"
    "# the HUD's Jump places the marker\n"
    "370 touch-begin 2 996 440\n"
    "372 touch-end 2 996 440\n"
    "# the HUD's Shoot held down for a second\n"
    "380 touch-begin 3 996 560\n"
    "440 touch-end 3 996 560\n";

TEST(KxplayerArena, SpawnersShootingAssetsInAnimationsTheDeathCameraAndTheStartSectionWorkInTheRealPlayer)
{
    if (readWholeFile(kSample + "/data/data.pkg").empty()) {
        GTEST_SKIP() << "the sample game is not written under " << kSample;
    }
    kxtest::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.file("share").c_str(), 1);
    {
        // A returning player who chose the green runner.
        sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
        store.setInteger("KXP_selectedCharacter", 1);
        ASSERT_TRUE(store.flush());
    }
    dir.write("arena.txt", kScript);
    const PlayerRun run = runPlayer(dir, dir.path(),
                                    {"--headless", "--frames", "700", "--input", dir.file("arena.txt"),
                                     "--screenshot", "360:start.png", "--screenshot", "450:shot.png",
                                     "--screenshot", "680:flash.png", kSample});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string& log = run.out;

    // The arena's HUD names the start section, and its unlocker opened the next section's lock.
    const Screenshot start(dir.file("start.png"));
    ASSERT_TRUE(start.ok());
    EXPECT_GT(start.columnsOtherThan(40, 25, 320, 60, start.at(30, 90)), 150) << "the label shows \"Arena Start\", not \"0\"";
    EXPECT_TRUE(near(start.at(568, 30), kGreenButton, 12)) << "the next section's lock shows its open picture";
    sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
    store.load();
    std::string locks;
    store.stringValue("KXP_LockStates", locks);
    EXPECT_NE(locks.find("Arena Next Lock:0"), std::string::npos) << locks;
    EXPECT_NE(locks.find("Arena:0"), std::string::npos) << locks;

    // The beacon's animation shows its unit piece and its sparks above it.
    EXPECT_GT(start.count(550, 152, 586, 188, kCore), 1000);
    int sparks = 0;
    for (int y = 88; y < 140; ++y) {
        for (int x = 550; x < 590; ++x) {
            const Rgb p = start.at(x, y);
            sparks += std::abs(p.r - p.b) < 40 && std::abs(p.g - p.b) < 40 ? 1 : 0;
        }
    }
    EXPECT_GT(sparks, 20) << "grey and white sparks over the blue sky";
    // Its light glows pale yellow round (568, 250), fading out within 160 points, behind the unit.
    int glow = 0;
    for (int y = 225; y < 275; ++y) {
        for (int x = 540; x < 596; ++x) {
            const Rgb p = start.at(x, y);
            glow += p.r > 235 && p.g > 235 && p.b < 170 ? 1 : 0;
        }
    }
    EXPECT_GT(glow, 2500) << "the light's centre: the blue sky lit yellow";
    // The sky's gradient runs downwards: each row is compared with the plain sky at x 300.
    EXPECT_GT(start.at(568, 330).r, start.at(300, 330).r + 40) << "the glow fades downwards";
    EXPECT_TRUE(near(start.at(568, 420), start.at(300, 420), 4)) << "below the light's reach the plain sky";
    EXPECT_TRUE(near(start.at(400, 250), start.at(300, 250), 4)) << "left of the light's reach the plain sky";

    // Before the jump no marker; the target stands; walkers the generator sent are on their way.
    EXPECT_EQ(start.count(384, 174, 416, 206, kMarker), 0);
    EXPECT_GT(start.count(678, 500, 722, 544, kTarget), 1000);
    EXPECT_GT(start.count(250, 500, 1020, 544, kWalker), 1000) << "a copy left of the generator";

    // After the jump the marker; after the shooting the target is gone.
    const Screenshot shot(dir.file("shot.png"));
    ASSERT_TRUE(shot.ok());
    EXPECT_GT(shot.count(386, 176, 414, 204, kMarker), 500);
    EXPECT_EQ(shot.count(678, 500, 722, 544, kTarget), 0) << "the bullets destroyed the target";

    // A later walker reaches the runner: its death flashes and shakes the camera.
    const std::size_t death = log.find("deathAnimationDidEnd --- ");
    ASSERT_NE(death, std::string::npos) << log;
    EXPECT_NE(log.find("[KXPScreenScene] - flash: 3.000000", death), std::string::npos) << log;
    EXPECT_NE(log.find("[KXPScreenScene] - shake: 6.000000", death), std::string::npos) << log;
    EXPECT_EQ(countOf(log, "deathAnimationDidEnd --- "), 1u);
    const Screenshot flash(dir.file("flash.png"));
    ASSERT_TRUE(flash.ok());
    EXPECT_GT(flash.at(300, 300).r, 200) << "the white flash covers the sky";
    EXPECT_LT(start.at(300, 300).r, 160);
}

} // namespace
