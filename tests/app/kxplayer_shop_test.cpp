// The real player runs the sample game headless from a scripted input file: from the menu into the
// shop, two magnets bought with coins, back to the menu, into World1, one magnet used from the HUD,
// then the background (which saves); the stored progress holds what was bought and used. The same way
// through a shop of the test's own, at the int limits, ends in a kill instead. A shop button that
// hides once pressed takes its text along. The window is 1136 x 640 pixels, one pixel per design
// point; touches are counted from the top left.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/store/KXModel.h"
#include "engine/store/SGUserDefaultStore.h"
#include "player/progress/KXPScoreStore.h"
#include "tests/app/SampleVariant.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/PlayerScreenshot.h"
#include "tests/app/SamplePlayerTest.h"
#include "tests/app/ViewFit.h"
#include "tests/support/TempDir.h"
#include "tools/sample_game/lib/SampleBuilder.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::Box;
using kxtest::boxOf;
using kxtest::boxWhere;
using kxtest::PlayerRun;
using kxtest::readWholeFile;
using kxtest::Rgb;
using kxtest::runPlayer;
using kxtest::Screenshot;
using kxtest::ViewFit;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

// Loading ends well before frame 300.
const char* const kShopping =
    "# Shop on the menu\n"
    "300 touch-begin 1 568 420\n"
    "302 touch-end 1 568 420\n"
    "# Buy Magnet twice (3 coins each)\n"
    "340 touch-begin 2 300 240\n"
    "342 touch-end 2 300 240\n"
    "350 touch-begin 2 300 240\n"
    "352 touch-end 2 300 240\n"
    "# back to the menu, then Play\n"
    "380 touch-begin 3 568 540\n"
    "382 touch-end 3 568 540\n"
    "430 touch-begin 4 568 320\n"
    "432 touch-end 4 568 320\n"
    "# the HUD's magnet button\n"
    "480 touch-begin 5 996 310\n"
    "482 touch-end 5 996 310\n";
const char* const kIntoTheBackground =
    "# into the background: the progress is saved\n"
    "500 enter-background\n";

class KxplayerShop : public kxtest::SamplePlayerTest {
protected:
    // A wallet from an earlier run, stored where the player reads its progress.
    static ::testing::AssertionResult storeWallet(std::int32_t coins) {
        KXPScoreStore::clear();
        KXPScoreStore::global().coins.add(coins);
        sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
        store.setString("QV_Version", "1");
        store.setString("KXP_Scores", KXPScoreStore::serialize());
        return store.flush() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no store written";
    }
    // The wallet and the magnets (the only item) the runs stored.
    static void readStored(std::int32_t& wallet, std::string& magnets) {
        const sg::SGUserDefaultStore store = progress();
        KXPScoreStore::clear();
        KXPScoreStore::deserialize(text(store, "QV_Version"), text(store, "KXP_Scores"), true);
        wallet = KXPScoreStore::global().coins.total;
        magnets = text(store, "KXP_Inventory_0");
        magnets = magnets.substr(magnets.find(':') + 1);
    }
};

TEST_F(KxplayerShop, BuysMagnetsInTheShopAndUsesOneInPlay) {
    // A wallet of 6 coins from an earlier run.
    ASSERT_TRUE(storeWallet(6));
    dir.write("shop.txt", std::string(kShopping) + kIntoTheBackground);
    const PlayerRun run =
        runPlayer(dir, dir.path(), {"--headless", "--frames", "540", "--input", dir.file("shop.txt"), kSample});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Screen On Enter: Shop"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Screen On Enter: HUD"), std::string::npos) << run.out;

    std::int32_t wallet = -1;
    std::string magnets;
    readStored(wallet, magnets);
    EXPECT_EQ(wallet, 0) << "two magnets at 3 coins";
    // The magnet is the only item: 2 at the start ("Max Refill"), 2 bought, 1 used.
    EXPECT_EQ(magnets, "3");
}

// The same way through a shop whose "Buy Magnet" costs -5 coins and brings 2147483647 magnets, from a
// wallet two coins short of the int limit; the player is killed (SIGKILL) at frame 500, when no way
// out has saved since the magnet's use. The wallet neither wraps nor grows; the count stops at the
// limit and the use was stored by itself.
TEST_F(KxplayerShop, PurchasesAtTheIntLimitsAndAUseSurviveAKill) {
    const std::string game = kxtest::writeSampleVariant(dir.file("limits"), [](std::vector<std::shared_ptr<KXModel>>& models) {
        const std::shared_ptr<KXModel> buy = kxtest::findSampleModel(models, "KXModelObjectButtonPurchase", "Buy Magnet");
        if (!buy) {
            return false;
        }
        kxsample::Builder::set(buy, "Price", -5.0);
        kxsample::Builder::set(buy, "Quantity", 2147483647.0);
        return true;
    });
    ASSERT_FALSE(game.empty());
    ASSERT_TRUE(storeWallet(2147483645));
    dir.write("shop.txt", kShopping);
    // Paced (no frame limit), so that the kill comes within a frame or two of the shot.
    const PlayerRun run = runPlayer(dir, dir.path(),
                                    {"--headless", "--input", dir.file("shop.txt"), "--screenshot",
                                     "500:" + dir.file("used.png"), game},
                                    std::chrono::seconds(120), dir.file("used.png"));
    ASSERT_TRUE(run.killedAtFile) << run.out << run.err;
    EXPECT_NE(run.out.find("Screen On Enter: HUD"), std::string::npos) << run.out;

    std::int32_t wallet = -1;
    std::string magnets;
    readStored(wallet, magnets);
    EXPECT_EQ(wallet, 2147483645) << "a negative price costs nothing and pays nothing";
    EXPECT_EQ(magnets, "2147483646") << "held at the limit by the purchases, one used";
}

// A shop button that hides once pressed, with the text on it: the shop opened from the menu's "Shop",
// shot, the button tapped and the shop shot again; where the button was (200 x 72 points round x 300,
// one pixel per design point), neither its plate nor its text's white is left. "No Ads" is bought
// once for good: the next run's shop leaves it out too. "Magnet Video" with an "Interval" of 1 hides
// once watched (the platform's video ends at once) until the shop's next showing.
struct HidingButton {
    const char* name;
    double y;
    Rgb plate;
    // A variant's change to the button; none plays the written sample.
    void (*change)(const std::shared_ptr<KXModel>& button);
    bool restarted;
};
const HidingButton kHidingButtons[] = {
    {"No Ads", 500, {60, 110, 200}, nullptr, true},
    {"Magnet Video", 200, {60, 170, 80},
     [](const std::shared_ptr<KXModel>& button) { kxsample::Builder::set(button, "Interval", 1.0); }, false},
};

TEST_F(KxplayerShop, AButtonThatHidesLeavesNeitherPlateNorTextBehind) {
    for (const HidingButton& row : kHidingButtons) {
        SCOPED_TRACE(row.name);
        // The row's own files: its shots are never an earlier row's.
        const std::string own = std::string(row.name).substr(0, 2);
        std::string game = kSample;
        if (row.change != nullptr) {
            game = kxtest::writeSampleVariant(
                dir.file(own + "-variant"), [&](std::vector<std::shared_ptr<KXModel>>& models) {
                    const std::shared_ptr<KXModel> button =
                        kxtest::findSampleModel(models, "KXModelObjectButtonPurchase", row.name);
                    if (button) {
                        row.change(button);
                    }
                    return button != nullptr;
                });
            ASSERT_FALSE(game.empty());
        }
        // Enough coins for "No Ads".
        ASSERT_TRUE(storeWallet(5));
        const std::string tap = "300 " + std::to_string(640 - static_cast<int>(row.y));
        dir.write(own + ".txt", "300 touch-begin 1 568 420\n302 touch-end 1 568 420\n"
                              "362 touch-begin 2 " + tap + "\n364 touch-end 2 " + tap + "\n");
        const PlayerRun run = runPlayer(dir, dir.path(),
                                        {"--headless", "--frames", "422", "--input", dir.file(own + ".txt"),
                                         "--screenshot", "360:" + dir.file(own + "-offered.png"), "--screenshot",
                                         "420:" + dir.file(own + "-pressed.png"), game});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> shots = {"offered", "pressed"};
        if (row.restarted) {
            // The next run on the progress the first one stored.
            dir.write(own + "-again.txt", "300 touch-begin 1 568 420\n302 touch-end 1 568 420\n");
            const PlayerRun again = runPlayer(dir, dir.path(),
                                              {"--headless", "--frames", "362", "--input", dir.file(own + "-again.txt"),
                                               "--screenshot", "360:" + dir.file(own + "-restarted.png"), game});
            ASSERT_EQ(again.status, 0) << again.err;
            shots.push_back("restarted");
        }
        const int x0 = 200;
        const int y0 = 640 - static_cast<int>(row.y) - 36;
        const Rgb white{255, 255, 255};
        for (const std::string& name : shots) {
            SCOPED_TRACE(name);
            const kxtest::SampleShot shot(dir.file(own + "-" + name + ".png"));
            ASSERT_TRUE(shot.ok());
            // Inside the plate's white outline.
            const int plate = shot.count(x0 + 2, y0 + 2, x0 + 198, y0 + 70, row.plate);
            const int text = shot.count(x0 + 2, y0 + 2, x0 + 198, y0 + 70, white, 40);
            if (name == "offered") {
                EXPECT_GT(plate, 5000) << "the button is offered";
                EXPECT_GT(text, 100) << "with its text";
            } else {
                EXPECT_EQ(plate, 0) << "the button stayed";
                EXPECT_EQ(text, 0) << "its text stayed";
            }
        }
    }
}

// Each buying button of the shop (x 300, near the window's left edge) with its text: where the text
// stands, in design points from its button's centre, in a window of that shape; the shop is opened
// from the menu's "Shop" and shot a second later.
struct ShopButton {
    const char* name;
    double y;
    Rgb colour;
};
const ShopButton kShopButtons[] = {{"No Ads", 500, {60, 110, 200}},
                                   {"Buy Magnet", 400, {60, 110, 200}},
                                   {"Use Magnet", 300, {60, 110, 200}},
                                   {"Magnet Video", 200, {60, 170, 80}}};

std::vector<double> textOffsets(const kxtest::TempDir& dir, const ViewFit& fit) {
    const std::string shop = fit.tapAt(568, 220);
    dir.write("shop-" + fit.size() + ".txt", "300 touch-begin 1 " + shop + "\n302 touch-end 1 " + shop + "\n");
    const std::string shot = dir.file("shop-" + fit.size() + ".png");
    const PlayerRun run = runPlayer(dir, dir.path(),
                                    {"--headless", "--size", fit.size(), "--frames", "362", "--input",
                                     dir.file("shop-" + fit.size() + ".txt"), "--screenshot", "360:" + shot, kSample});
    EXPECT_EQ(run.status, 0) << run.err;
    const Screenshot screen(shot, static_cast<unsigned>(fit.width), static_cast<unsigned>(fit.height));
    std::vector<double> offsets;
    if (!screen.ok()) {
        ADD_FAILURE() << "no shot of the shop at " << fit.size();
        return offsets;
    }
    for (const ShopButton& button : kShopButtons) {
        SCOPED_TRACE(std::string(button.name) + " at " + fit.size());
        // The button's plate, searched 150 points round its place.
        const int cx = fit.px(fit.pinnedX(300));
        const int cy = fit.py(fit.pinnedY(button.y));
        const Box plate = boxOf(screen, button.colour, cx - fit.points(150), cy - fit.points(60), cx + fit.points(150),
                                cy + fit.points(60));
        // The text's white in the middle rows of its letters (the magnet's count sits lower, on the
        // button's right half), on the button or up to 700 points right of it; the button's own white
        // outline left out.
        const int band = fit.points(8);
        auto white = [](const Rgb& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
        const int top = plate.centreY() - band;
        const int bottom = plate.centreY() + band;
        Box letters = boxWhere(screen, plate.x0 + 2, top, plate.x1 - 1, bottom, white);
        const Box beside = boxWhere(screen, plate.x1 + 2, top, plate.x0 + fit.points(700), bottom, white);
        if (!beside.empty()) {
            letters.x0 = std::min(letters.x0, beside.x0);
            letters.x1 = std::max(letters.x1, beside.x1);
            letters.count += beside.count;
        }
        if (plate.empty() || letters.count < 20) {
            ADD_FAILURE() << (plate.empty() ? "no button" : "no text");
            offsets.push_back(1e9);
            continue;
        }
        offsets.push_back((letters.centreX() - plate.centreX()) / fit.scale);
    }
    return offsets;
}

TEST_F(KxplayerShop, EachTextStandsOnItsButtonInWideAndTallWindows) {
    const std::vector<double> wide = textOffsets(dir, ViewFit(1600, 600));
    const std::vector<double> tall = textOffsets(dir, ViewFit(500, 1000));
    ASSERT_EQ(wide.size(), std::size(kShopButtons));
    ASSERT_EQ(tall.size(), std::size(kShopButtons));
    for (std::size_t i = 0; i < wide.size(); ++i) {
        SCOPED_TRACE(kShopButtons[i].name);
        // Centred on the button, the same at both shapes (a pixel of rounding either way).
        EXPECT_LE(std::fabs(wide[i]), 6.0);
        EXPECT_LE(std::fabs(tall[i]), 6.0);
        EXPECT_NEAR(wide[i], tall[i], 6.0);
    }
}

} // namespace
