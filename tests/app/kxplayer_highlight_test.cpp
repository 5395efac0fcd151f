// The highlight that the arrow keys move among a screen's buttons shows on every button it reaches,
// whatever state the button is in, in runs of the real player with scripted keys: the menu's world
// lock (also after the reset empties the lock states under it), the shop's character unlock
// button, locked and bought, the unlock plate that the shop's character strip shows once dragged, the
// menu's Music button, unmuted and muted, and World1's HUD Switch, whose toggle only a key press changes. The window is 1136 x 640 pixels, one pixel per design point; pixels are
// counted from the top left.

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/store/SGUserDefaultStore.h"
#include "player/progress/KXPScoreStore.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"

namespace {

using kxtest::differingPixels;
using kxtest::PlayerRun;
using kxtest::runPlayer;
using kxtest::SampleShot;

// A button's picture around its centre (design point x, y), in screenshot pixels.
struct Area {
    int x0, y0, x1, y1;
};
Area around(int x, int y) {
    return Area{x - 40, 640 - y - 15, x + 40, 640 - y + 15};
}

int differing(const SampleShot& a, const SampleShot& b, const Area& area) {
    return differingPixels(a, b, area.x0, area.y0, area.x1, area.y1);
}

class KxplayerHighlight : public kxtest::SamplePlayerTest {
protected:
    void seedCoins(int coins) {
        KXPScoreStore::clear();
        KXPScoreStore::global().coins.add(coins);
        sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
        store.setString("QV_Version", "1");
        store.setString("KXP_Scores", KXPScoreStore::serialize());
        ASSERT_TRUE(store.flush());
    }
    // A run of the script with screenshots {frame, which}, written to NAME-WHICH.png.
    PlayerRun play(const std::string& name, const std::string& script, int frames,
                   const std::vector<std::pair<int, std::string>>& shots) {
        dir.write(name + ".txt", script);
        std::vector<std::string> arguments = {"--headless", "--frames", std::to_string(frames), "--input",
                                              dir.file(name + ".txt")};
        for (const auto& [frame, which] : shots) {
            arguments.push_back("--screenshot");
            arguments.push_back(std::to_string(frame) + ":" + dir.file(name + "-" + which + ".png"));
        }
        arguments.push_back(kxtest::sampleGameFolder());
        return runPlayer(dir, dir.path(), arguments);
    }
    SampleShot shot(const std::string& name, const char* which) {
        return SampleShot(dir.file(name + "-" + which + ".png"));
    }
};

// Down highlights Play and leaves it for Shop, Down again reaches the World Lock. R asks to reset and
// OK empties the lock states, which rebuilds the lock's images under the highlight; Return then
// opens the lock's not-enough-coins panel, and Cancel leaves it highlighted.
TEST_F(KxplayerHighlight, TheWorldLockLooksHighlightedAlsoAfterTheResetRebuildsIt) {
    const PlayerRun run = play("menu",
                               "310 key-down Down\n311 key-up Down\n"
                               "320 key-down Down\n321 key-up Down\n"
                               "350 key-down R\n351 key-up R\n"
                               "355 alert-answer OK\n"
                               "380 key-down Return\n381 key-up Return\n"
                               "390 alert-answer Cancel\n",
                               420, {{295, "plain"}, {340, "lit"}, {375, "reset"}, {410, "later"}});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("selected button pos: 568.000000 220.000000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Reset all progress?"), std::string::npos);
    EXPECT_NE(run.out.find("button activated"), std::string::npos);

    const SampleShot plain = shot("menu", "plain");
    const SampleShot lit = shot("menu", "lit");
    const SampleShot reset = shot("menu", "reset");
    const SampleShot later = shot("menu", "later");
    for (const SampleShot* s : {&plain, &lit, &reset, &later}) {
        ASSERT_TRUE(s->ok());
    }
    const Area lock = around(568, 120);
    EXPECT_GT(differing(plain, lit, lock), 500) << "the highlighted lock looks unlike the plain one";
    EXPECT_EQ(differing(lit, reset, lock), 0) << "still highlighted after Reset -> OK";
    EXPECT_EQ(differing(lit, later, lock), 0) << "still highlighted after the refused unlock";
    EXPECT_EQ(differing(plain, lit, around(568, 220)), 0) << "Shop gave the highlight away";
}

// In the shop Down and Right reach "Unlock Green", locked; Return buys it with the 10 coins seeded,
// so it shows its character selected, highlighted; Left moves the highlight away, and a finger then
// rests on it. Its price plate stands there only while the runner is locked: highlighted by keys or
// held by a finger, the bought runner's button shows the runner alone, inside the yellow frame of
// the highlight.
TEST_F(KxplayerHighlight, UnlockGreenLooksHighlightedLockedAndBought) {
    seedCoins(10);
    const PlayerRun run = play("shop",
                               "305 key-down Down\n306 key-up Down\n"
                               "310 key-down Return\n311 key-up Return\n"
                               "330 key-down Down\n331 key-up Down\n"
                               "335 key-down Right\n336 key-up Right\n"
                               "410 key-down Return\n411 key-up Return\n"
                               "450 key-down Left\n451 key-up Left\n"
                               "480 touch-begin 1 1000 440\n"
                               "510 touch-end 1 1000 440\n",
                               530, {{325, "plain"}, {400, "lit"}, {440, "bought"}, {470, "away"}, {500, "held"}});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("Screen On Enter: Shop"), std::string::npos) << run.out;

    const SampleShot plain = shot("shop", "plain");
    const SampleShot lit = shot("shop", "lit");
    const SampleShot bought = shot("shop", "bought");
    const SampleShot away = shot("shop", "away");
    const SampleShot held = shot("shop", "held");
    for (const SampleShot* s : {&plain, &lit, &bought, &away, &held}) {
        ASSERT_TRUE(s->ok());
    }
    EXPECT_GT(differing(plain, lit, around(1000, 200)), 500) << "locked and highlighted";

    // The 200 x 72 button spans pixels x 900 to 1100, y 404 to 476. Its price plate is green (60, 170,
    // 80) with the white text "GREEN 10" beside the runner's icon (64 points wide in the middle),
    // greyed to (30, 85, 40) in its pressed look; the runner's body is (40, 170, 80).
    struct Look {
        int plate, pressedPlate, priceText, runner, frame;
    };
    const auto look = [](const SampleShot& s) {
        const kxtest::Rgb white{255, 255, 255};
        return Look{s.count(900, 404, 1100, 476, {60, 170, 80}, 8), s.count(900, 404, 1100, 476, {30, 85, 40}, 8),
                    s.count(904, 408, 964, 472, white, 40) + s.count(1036, 408, 1096, 472, white, 40),
                    s.count(960, 404, 1040, 476, {40, 170, 80}, 8), s.count(896, 400, 1104, 480, {255, 214, 0}, 12)};
    };
    const Look locked = look(plain);
    EXPECT_GT(locked.plate, 5000) << "locked: the price plate";
    EXPECT_GT(locked.priceText, 200) << "locked: the price shows";
    EXPECT_EQ(locked.frame, 0);
    const Look lockedLit = look(lit);
    EXPECT_GT(lockedLit.pressedPlate, 5000) << "locked and highlighted: the plate in its pressed grey";
    EXPECT_GT(lockedLit.frame, 1000);
    for (const auto& [name, s, framed] : {std::make_tuple("bought and highlighted", &bought, true),
                                          std::make_tuple("bought", &away, false),
                                          std::make_tuple("bought and held by a finger", &held, false)}) {
        SCOPED_TRACE(name);
        const Look l = look(*s);
        EXPECT_EQ(l.plate, 0) << "no price plate";
        EXPECT_EQ(l.pressedPlate, 0) << "no greyed price plate";
        EXPECT_EQ(l.priceText, 0) << "no price";
        EXPECT_GT(l.runner, 1000) << "the runner shows";
        if (framed) {
            EXPECT_GT(l.frame, 1000) << "the highlight's frame";
        } else {
            EXPECT_EQ(l.frame, 0);
        }
    }
}

// Up highlights Play and leaves it for Music, the nearest button above it (framed, still unmuted);
// Return mutes it (framed and muted), Down moves the highlight to Portals and Music keeps its muted
// look. The next run starts muted: its first arrow (Down) starts at Play, and Music shows muted
// without the frame.
TEST_F(KxplayerHighlight, MusicMutedByEnterKeepsItsMutedLookWhenTheHighlightLeaves) {
    const PlayerRun run = play("music",
                               "300 key-down Up\n301 key-up Up\n"
                               "340 key-down Return\n341 key-up Return\n"
                               "360 key-down Down\n361 key-up Down\n",
                               380, {{295, "plain"}, {330, "lit"}, {350, "muted"}, {375, "away"}});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("selected button pos: 170.000000 560.000000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("button activated"), std::string::npos);

    const SampleShot plain = shot("music", "plain");
    const SampleShot lit = shot("music", "lit");
    const SampleShot muted = shot("music", "muted");
    const SampleShot away = shot("music", "away");
    for (const SampleShot* s : {&plain, &lit, &muted, &away}) {
        ASSERT_TRUE(s->ok());
    }
    const Area music = around(170, 560);
    EXPECT_GT(differing(plain, lit, music), 150) << "unmuted: the highlight shows";
    EXPECT_GT(differing(lit, muted, music), 500) << "muted under the highlight";
    EXPECT_GT(differing(muted, away, music), 150) << "muted: the highlight shows";
    EXPECT_GT(differing(plain, away, music), 500) << "still muted once the highlight left";
    EXPECT_GT(differing(plain, away, around(200, 320)), 500) << "Portals took the highlight";

    const PlayerRun next = play("next", "300 key-down Down\n301 key-up Down\n", 340, {{330, "start"}});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("selected button pos: 568.000000 320.000000"), std::string::npos) << next.out;
    EXPECT_EQ(next.out.find("selected button pos: 170.000000 560.000000"), std::string::npos);
    const SampleShot start = shot("next", "start");
    ASSERT_TRUE(start.ok());
    EXPECT_EQ(differing(away, start, music), 0) << "muted, not highlighted";
}

// In World1 Down highlights Jump and Right the Switch (framed), Down leaves it: World1's signal
// lamps keep their green lens all along. Right and Return then turn the Switch off: the lamps turn red.
TEST_F(KxplayerHighlight, TheHighlightOverTheSwitchLeavesItsLampsUntilEnterPressesIt) {
    const PlayerRun run = play("switch",
                               "300 key-down Down\n301 key-up Down\n"
                               "305 key-down Up\n306 key-up Up\n"
                               "310 key-down Return\n311 key-up Return\n"
                               "400 key-down Down\n401 key-up Down\n"
                               "410 key-down Right\n411 key-up Right\n"
                               "440 key-down Down\n441 key-up Down\n"
                               "470 key-down Right\n471 key-up Right\n"
                               "480 key-down Return\n481 key-up Return\n",
                               520, {{395, "plain"}, {425, "lit"}, {455, "away"}, {500, "pressed"}});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("Screen On Enter: HUD"), std::string::npos) << run.out;
    ASSERT_NE(run.out.find("selected button pos: 1046.000000 172.000000"), std::string::npos) << run.out;

    const SampleShot plain = shot("switch", "plain");
    const SampleShot lit = shot("switch", "lit");
    const SampleShot away = shot("switch", "away");
    const SampleShot pressed = shot("switch", "pressed");
    for (const SampleShot* s : {&plain, &lit, &away, &pressed}) {
        ASSERT_TRUE(s->ok());
    }
    // The Switch, 96 x 72 points, less its outermost pixel all round: the camera's perspective
    // enlarges the design a little about the view's centre, so a pixel at the Switch's edge may show
    // the world scrolling behind it. The highlight frame lies along its edges.
    const Area toggle{999, 433, 1093, 503};
    EXPECT_GT(differing(plain, lit, toggle), 150) << "the highlighted Switch looks unlike the plain one";
    EXPECT_EQ(differing(plain, away, toggle), 0) << "the Switch as before once the highlight left";

    // The lamps hang in the band 140 to 200 pixels from the top.
    const kxtest::Rgb green{60, 230, 90};
    const kxtest::Rgb red{235, 50, 40};
    for (const auto& [name, s] : {std::make_pair("plain", &plain), std::make_pair("lit", &lit),
                                  std::make_pair("away", &away)}) {
        EXPECT_GT(s->count(0, 140, 1136, 200, green), 100) << name << ": the lamps are on";
        EXPECT_EQ(s->count(0, 140, 1136, 200, red), 0) << name;
    }
    EXPECT_GT(pressed.count(0, 140, 1136, 200, red), 100) << "Return turned the Switch off";
    EXPECT_EQ(pressed.count(0, 140, 1136, 200, green), 0);
}

// In the shop a finger drags the character strip onto "Runner Green", locked: its grey unlock plate
// shows under the "10" of its price. Down and Right reach the plate, framed in yellow; Return on it,
// with no coins, opens the not-enough-coins panel.
TEST_F(KxplayerHighlight, TheStripsUnlockPlateTakesTheHighlightAndReturn) {
    std::string script = "305 key-down Down\n306 key-up Down\n"
                         "310 key-down Return\n311 key-up Return\n"
                         "340 touch-begin 1 900 220\n";
    for (int i = 1; i <= 8; ++i) {
        script += std::to_string(340 + i) + " touch-move 1 " + std::to_string(900 - 20 * i) + " 220\n";
    }
    script += "349 touch-end 1 740 220\n"
              "400 key-down Down\n401 key-up Down\n"
              "405 key-down Right\n406 key-up Right\n"
              "440 key-down Return\n441 key-up Return\n"
              "470 alert-answer Cancel\n";
    const PlayerRun run = play("plate", script, 490, {{335, "before"}, {395, "dragged"}, {430, "lit"}});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.out.find("Screen On Enter: Shop"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("selected button pos: 300.000000 300.000000"), std::string::npos)
        << "Right starts at Use Magnet\n" << run.out;
    EXPECT_NE(run.out.find("not enought coins to unlock"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("alert Warning: Not enough coins"), std::string::npos) << run.out;

    const SampleShot before = shot("plate", "before");
    const SampleShot dragged = shot("plate", "dragged");
    const SampleShot lit = shot("plate", "lit");
    for (const SampleShot* s : {&before, &dragged, &lit}) {
        ASSERT_TRUE(s->ok());
    }
    // The plate, 70 x 70 points around (800, 310), with a margin.
    const Area plate{760, 290, 840, 370};
    const kxtest::Rgb yellow{255, 214, 0};
    EXPECT_GT(differing(before, dragged, plate), 1000) << "the drag shows the plate";
    EXPECT_EQ(dragged.count(plate.x0, plate.y0, plate.x1, plate.y1, yellow), 0) << "not yet highlighted";
    EXPECT_GT(lit.count(plate.x0, plate.y0, plate.x1, plate.y1, yellow), 500) << "the plate wears the yellow frame";
    EXPECT_EQ(lit.count(0, 0, 1136, 640, yellow), lit.count(plate.x0, plate.y0, plate.x1, plate.y1, yellow))
        << "no other button is highlighted";
}

} // namespace
