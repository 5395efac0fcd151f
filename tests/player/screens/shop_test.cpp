#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/engine/AudioEngine.h"
#include "audio/music/SimpleAudioEngine.h"
#include "audio/sound/KXSound.h"
#include "audio/sound/KXSoundChannel.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/objects/KXModelObjectButtonPurchase.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/screens/KXModelScreen.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGPoolManager.h"
#include "engine/director/SGEGLView.h"
#include "engine/labels/SGLabelBMFont.h"
#include "engine/menus/SGMenuItem.h"
#include "engine/menus/SGMenuItemSprite.h"
#include "engine/nodes/SGNode.h"
#include "engine/nodes/SGScene.h"
#include "engine/store/SGUserDefault.h"
#include "player/objects/KXPInputActionCode.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPGameLoaded.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/progress/KXSwitchStates.h"
#include "player/screens/KXPHighlightFrame.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPObjectButtonPowerup.h"
#include "player/screens/KXPObjectButtonPurchase.h"
#include "player/screens/KXPObjectButtonSwitch.h"
#include "player/screens/KXPObjectCharacterSelector.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "player/screens/KXSoundController.h"
#include "player/services/KXAdController.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/ScreensFixture.h"
#include "tests/support/TempDir.h"

namespace {

using kxtest::kWidth;
using kxtest::NoValues;

std::int64_t g_now = 0;
std::int64_t testClock()
{
    return g_now;
}

// The sample game played through the screens controller (start screen, menu, shop, World1 with its
// HUD, and the other screens of the sample that the arrows walk) with the real game scene, the progress
// kept in a folder of the test's own and a clock of its own.
class ShopTest : public kxtest::ScreensFixture {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        DirectorFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        registerSampleAssetClasses();
        KXPInterfaceValues::setShared(&values);
        KXPScoreStore::clear();
        KXLockStates::clear();
        startScreens();
        g_now = 1700000000;
        KXPSettingsController::setClock(testClock);
        setGameLoaded(true);
        // Made again now that the game is loaded: the inventory starts at the buttons' "Max Refill".
        KXPSettingsController::destroy();
        settings = KXPSettingsController::shared();
        magnet = kxtest::named<KXModelAssetPowerup>("Magnet");
        ASSERT_TRUE(magnet);
    }
    void TearDown() override
    {
        stopScreens();
        KXPSettingsController::destroy();
        KXPSettingsController::setClock(nullptr);
        setGameLoaded(false);
        KXPInterfaceValues::setShared(nullptr);
        KXPScoreStore::clear();
        KXPObjectAsset::resetHooks();
        // Sounds that delete themselves when done (clicks, purchases) end here: the test's output
        // never finishes them. Those a mute flag refused are reclaimed at a later frame.
        KXSound::stopAll(kKXSoundChannelInterface, false);
        DirectorFixture::frames(2);
        DirectorFixture::TearDown();
        // The next test of this process may listen through a device of its own.
        ::SimpleAudioEngine::end();
        sg::experimental::AudioEngine::end();
    }

    KXPScreen* runningScreen() const { return dynamic_cast<KXPScreen*>(director->getRunningScene()->getChildByTag(0)); }
    // Start screen, the end of loading, the menu.
    KXPScreen* openMenu()
    {
        runCurrentScene();
        EXPECT_TRUE(controller->openUiConnection("Load", false));
        runCurrentScene();
        frames(30);
        return runningScreen();
    }
    // The menu's "Shop" button.
    KXPScreen* openShop()
    {
        openMenu();
        tap(568, 220);
        frames(30);
        KXPScreen* shop = runningScreen();
        EXPECT_EQ(keyOf(shop), "Shop");
        return shop;
    }
    // The menu's "Play" button: World1's game scene with the HUD over it.
    KXPScreenUi* openPlay()
    {
        openMenu();
        tap(568, 320);
        frames(30);
        KXPScreen* world = runningScreen();
        EXPECT_TRUE(world != nullptr && world->asScreenScene() != nullptr);
        return world != nullptr ? KXPScreensController::interfaceChildOf(world) : nullptr;
    }
    static void setWallet(std::int32_t coins)
    {
        KXPScoreValue<std::int32_t>& wallet = KXPScoreStore::global().coins;
        wallet.total = coins;
        wallet.current = coins;
    }
    static std::int32_t wallet() { return KXPScoreStore::global().coins.total; }
    // The interface screen shown for a world (its "UI" screen when the interface is empty) or alone.
    KXPScreenUi* openScreen(const std::string& world, const std::string& interface)
    {
        controller->navigate(world, interface, 0);
        runCurrentScene();
        frames(30);
        return runningUi();
    }
    int magnets() { return KXPSettingsController::shared()->inventoryCount(magnet); }
    // What the next run reads: the stores emptied, a new settings controller over the same files.
    void reloadProgress()
    {
        KXPSettingsController::destroy();
        sg::SGUserDefault::purgeSharedUserDefault();
        KXPScoreStore::clear();
        KXLockStates::clear();
        settings = KXPSettingsController::shared();
        settings->load();
    }

    kxtest::TempDir dir;
    KXPSettingsController* settings = nullptr;
    std::shared_ptr<KXModelAssetPowerup> magnet;
    NoValues values;
};

TEST_F(ShopTest, CoinsBuyMagnetsWhileTheWalletHoldsThePriceAndTheNextRunReadsThemBack)
{
    KXPScreen* shop = openShop();
    ASSERT_NE(shop, nullptr);
    auto* buy = dynamic_cast<KXPObjectButtonPurchase*>(buttonNamed(shop, "Buy Magnet"));
    ASSERT_NE(buy, nullptr) << "the factory makes the purchase button";
    EXPECT_EQ(buy->powerupAsset(), magnet);
    const int before = magnets();

    setWallet(4);
    tap(300, 400);
    EXPECT_EQ(wallet(), 1);
    EXPECT_EQ(KXPScoreStore::global().coins.current, 1);
    EXPECT_EQ(magnets(), before + 1);
    tap(300, 400); // 1 coin left, the price is 3
    EXPECT_EQ(wallet(), 1);
    EXPECT_EQ(magnets(), before + 1);
    EXPECT_TRUE(buy->isVisible() && buy->isEnabled()) << "a repeatable purchase stays";

    // Compared as a float, paid truncated.
    auto* price = dynamic_cast<KXAttributeFloat*>(buy->model()->attribute("Price"));
    ASSERT_NE(price, nullptr);
    price->setValue(99.5f, true);
    const struct {
        std::int32_t wallet;
        std::int32_t after;
        int gained;
    } cases[] = {{99, 99, 0}, {100, 1, 1}};
    for (const auto& c : cases) {
        setWallet(c.wallet);
        const int count = magnets();
        buy->activate();
        EXPECT_EQ(wallet(), c.after) << "wallet " << c.wallet;
        EXPECT_EQ(magnets(), count + c.gained) << "wallet " << c.wallet;
    }
    const int bought = magnets();

    reloadProgress();
    EXPECT_EQ(wallet(), 1);
    EXPECT_EQ(magnets(), bought);
}

// A value as an archive may hold it: reading stores it as it comes, while the setter clamps into the
// attribute's range, so the range is opened first (a NaN bound leaves the value NaN).
void setAsRead(KXAttributeFloat* attribute, float value)
{
    attribute->setMin(-std::numeric_limits<float>::infinity());
    attribute->setMax(std::numeric_limits<float>::infinity());
    if (std::isnan(value)) {
        attribute->setMin(value);
    } else {
        attribute->setValue(value, true);
    }
}

// The wallet and the magnets are whole numbers: a price is compared exactly with the coins held, a
// quantity is added as whole items up to the int limit, a purchase never lowers the count, and a
// quantity or price that is not a number buys nothing at all.
TEST_F(ShopTest, PurchasesNeitherWrapNorSlipAtTheLimits)
{
    KXPScreen* shop = openShop();
    ASSERT_NE(shop, nullptr);
    auto* buy = dynamic_cast<KXPObjectButtonPurchase*>(buttonNamed(shop, "Buy Magnet"));
    ASSERT_NE(buy, nullptr);
    auto* price = dynamic_cast<KXAttributeFloat*>(buy->model()->attribute("Price"));
    auto* quantity = dynamic_cast<KXAttributeFloat*>(buy->model()->attribute("Quantity"));
    ASSERT_TRUE(price != nullptr && quantity != nullptr);
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::int32_t wallet;
        float price;
        float quantity;
        int count;
        std::int32_t walletAfter;
        int countAfter;
    } cases[] = {
        {"a negative price costs nothing", kMax - 2, -5.0f, 1.0f, 2, kMax - 2, 3},
        {"a price one coin above the wallet (equal as floats)", 2147483519, 2147483520.0f, 1.0f, 2, 2147483519, 2},
        {"one more past a float's whole numbers", 10, 3.0f, 1.0f, 20000001, 7, 20000002},
        {"a quantity near the limit", 10, 3.0f, 100.0f, 2147483000, 7, 2147483100},
        {"a quantity past the limit", 10, 3.0f, 2147483647.0f, kMax - 1, 7, kMax},
        {"a negative quantity", 10, 3.0f, -4.0f, 5, 7, 5},
        {"a quantity that is not a number", 10, 3.0f, nan, 5, 10, 5},
        {"an infinite quantity", 10, 3.0f, inf, 5, 10, 5},
        {"a price that is not a number", 10, nan, 1.0f, 5, 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setAsRead(price, c.price);
        setAsRead(quantity, c.quantity);
        setWallet(c.wallet);
        settings->setInventoryCount(magnet, c.count);
        buy->activate();
        EXPECT_EQ(wallet(), c.walletAfter);
        EXPECT_EQ(magnets(), c.countAfter);
    }
    // The last purchase that went through was stored with it.
    reloadProgress();
    EXPECT_EQ(magnets(), 5);
    EXPECT_EQ(wallet(), 7);
}

// A magnet used in play is stored by the use: a run that ends now without a save keeps it spent.
TEST_F(ShopTest, AMagnetUsedFromTheHudIsStoredAtOnce)
{
    KXPScreenUi* hud = openPlay();
    ASSERT_NE(hud, nullptr);
    KXPObjectButton* button = buttonNamed(hud, "HUD Magnet");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(magnets(), 2);
    const sg::SGPoint at = button->getPosition();
    tap(at.x, at.y);
    frames(1);
    EXPECT_EQ(magnets(), 1);

    reloadProgress();
    EXPECT_EQ(magnets(), 1);
    EXPECT_EQ(settings->refillSecondsLeft(magnet->id()), 60) << "and the refill the use started";
}

TEST_F(ShopTest, AdRemovalIsBoughtOnceForGood)
{
    KXPScreen* shop = openShop();
    ASSERT_NE(shop, nullptr);
    auto* noAds = dynamic_cast<KXPObjectButtonPurchase*>(buttonNamed(shop, "No Ads"));
    ASSERT_NE(noAds, nullptr);
    // A second shop open at the same time (kept off the running scene).
    KXPScreenUi* other = KXPScreenUi::create();
    ASSERT_NE(other, nullptr);
    KXPObjectButton* otherNoAds = buttonNamed(other, "No Ads");
    ASSERT_NE(otherNoAds, nullptr);
    setWallet(7);
    tap(300, 500);
    EXPECT_TRUE(settings->isRemoveAds());
    otherNoAds->update(0.0f);
    EXPECT_FALSE(otherNoAds->isVisible() || otherNoAds->isEnabled()) << "ads are gone: nothing left to buy";
    EXPECT_EQ(wallet(), 2);
    EXPECT_FALSE(noAds->isVisible());
    EXPECT_FALSE(noAds->isEnabled());
    ASSERT_NE(noAds->purchaseState(), nullptr);
    EXPECT_FALSE(*noAds->purchaseState());
    tap(300, 500);
    EXPECT_EQ(wallet(), 2) << "a hidden button buys nothing";

    reloadProgress();
    EXPECT_TRUE(settings->isRemoveAds());
    EXPECT_EQ(wallet(), 2);
    EXPECT_FALSE(KXLockStates::state("No Ads"));
    // The shop built again in the next run leaves the bought item out.
    frames(1);
    KXPScreenUi* again = KXPScreenUi::create();
    ASSERT_NE(again, nullptr);
    KXPObjectButton* hidden = buttonNamed(again, "No Ads");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_FALSE(hidden->isEnabled());
}

// The rewarded-video network of this platform ends a video as soon as it is asked for.
TEST_F(ShopTest, ARewardedVideoGivesItsMagnetsOnceAndForgetsAButtonThatIsGone)
{
    KXPScreen* shop = openShop();
    ASSERT_NE(shop, nullptr);
    auto* video = dynamic_cast<KXPObjectButtonPurchase*>(buttonNamed(shop, "Magnet Video"));
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->isRewardedVideoPurchase());
    EXPECT_TRUE(video->isVisible()) << "shown while a video is available";
    const std::shared_ptr<KXModelScreen> menu = kxtest::named<KXModelScreen>("Menu");
    ASSERT_TRUE(menu);
    menu->setInterstitialCounter(3);
    setWallet(0);
    const int before = magnets();

    tap(300, 200);
    EXPECT_EQ(magnets(), before + 2);
    EXPECT_EQ(wallet(), 0) << "a video costs no coins";
    EXPECT_EQ(menu->interstitialCounter(), 0) << "no interstitial right after the video";
    KXAdController* ads = KXAdController::shared();
    EXPECT_EQ(ads->rewardTarget(), video);
    ads->rewardedVideoDidFinish(); // a second answer for the same video
    EXPECT_EQ(magnets(), before + 2);

    // A video asked for that has not ended when the shop goes: its answer reaches nobody.
    ads->setRewardCallback(video, KX_REWARD_CALLBACK(KXPObjectButtonPurchase::completePurchase));
    ads->showRewardedVideo("kCustom"); // no bridge: the video never ends by itself
    ASSERT_TRUE(ads->isRewardPending());
    director->replaceScene(sg::SGScene::create());
    switchFrame();
    controller->reset();
    sg::SGPoolManager::sharedPoolManager()->pop();
    sg::SGPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(ads->rewardTarget(), nullptr);
    ads->rewardedVideoDidFinish();
    EXPECT_EQ(magnets(), before + 2);

    reloadProgress();
    EXPECT_EQ(magnets(), before + 2);
}

TEST_F(ShopTest, BuyAndUseOutsideAGameKeepsTheMagnetInTheInventory)
{
    KXPScreen* shop = openShop();
    ASSERT_NE(shop, nullptr);
    auto* buy = dynamic_cast<KXPObjectButtonPurchase*>(buttonNamed(shop, "Buy Magnet"));
    ASSERT_NE(buy, nullptr);
    auto* useAtOnce = dynamic_cast<KXAttributeBool*>(buy->model()->attribute("Buy And Use"));
    ASSERT_NE(useAtOnce, nullptr);
    useAtOnce->setValue(true, true);
    setWallet(3);
    const int before = magnets();
    tap(300, 400);
    EXPECT_EQ(wallet(), 0);
    EXPECT_EQ(magnets(), before + 1) << "paid for, so kept";

    // The shop's own powerup button uses nothing without a game, but starts the refill.
    auto* use = dynamic_cast<KXPObjectButtonPowerup*>(buttonNamed(shop, "Use Magnet"));
    ASSERT_NE(use, nullptr);
    tap(300, 300);
    EXPECT_EQ(magnets(), before + 1);
}

TEST_F(ShopTest, AnEmptyPowerupButtonIsDisabledUnlessUnlimitedAndCountsDownInHours)
{
    KXPScreen* shop = openShop();
    ASSERT_NE(shop, nullptr);
    auto* use = dynamic_cast<KXPObjectButtonPowerup*>(buttonNamed(shop, "Use Magnet"));
    ASSERT_NE(use, nullptr);
    ASSERT_NE(use->refillLabel(), nullptr);
    auto* timeout = dynamic_cast<KXAttributeFloat*>(use->model()->attribute("Refill Timeout"));
    auto* unlimited = dynamic_cast<KXAttributeBool*>(use->model()->attribute("Unlimited Use"));
    ASSERT_TRUE(timeout != nullptr && unlimited != nullptr);
    timeout->setValue(75.0f, true);
    settings->setInventoryCount(magnet, 0);
    use->startRefill();
    use->update(0.0f);
    EXPECT_FALSE(use->isEnabled());
    EXPECT_STREQ(use->countLabel()->getString(), "0");
    EXPECT_STREQ(use->refillLabel()->getString(), "01:15:00");
    unlimited->setValue(true, true);
    use->update(0.0f);
    EXPECT_TRUE(use->isEnabled()) << "unlimited use needs no item";
}

TEST_F(ShopTest, PlayUsesMagnetsFromTheInventoryAndTheyRefillOverTheTimeout)
{
    KXPScreenUi* hud = openPlay();
    ASSERT_NE(hud, nullptr);
    auto* button = dynamic_cast<KXPObjectButtonPowerup*>(buttonNamed(hud, "HUD Magnet"));
    ASSERT_NE(button, nullptr) << "the factory makes the powerup button";
    ASSERT_NE(button->countLabel(), nullptr);
    ASSERT_NE(button->refillLabel(), nullptr);
    EXPECT_EQ(magnets(), 2) << "\"Max Refill\" at the start";
    EXPECT_STREQ(button->countLabel()->getString(), "2");
    EXPECT_FALSE(button->refillLabel()->isVisible()) << "full: no countdown";

    const sg::SGPoint at = button->getPosition();
    tap(at.x, at.y);
    frames(1);
    EXPECT_EQ(magnets(), 1);
    EXPECT_STREQ(button->countLabel()->getString(), "1");
    EXPECT_TRUE(button->refillLabel()->isVisible());
    EXPECT_STREQ(button->refillLabel()->getString(), "00:01:00");
    g_now += 25;
    tap(at.x, at.y);
    frames(1);
    EXPECT_EQ(magnets(), 0);
    EXPECT_FALSE(button->isEnabled()) << "none left";
    EXPECT_STREQ(button->refillLabel()->getString(), "00:00:35") << "one timer, started by the first use";
    tap(at.x, at.y);
    EXPECT_EQ(magnets(), 0);

    // The refill tick (once a second) with the clock past the timeout: one magnet, and the next timer.
    g_now += 35;
    settings->update(1.0f);
    frames(1);
    EXPECT_EQ(magnets(), 1);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_STREQ(button->refillLabel()->getString(), "00:01:00");
    g_now += 60;
    settings->update(1.0f);
    frames(1);
    EXPECT_EQ(magnets(), 2);
    EXPECT_FALSE(button->refillLabel()->isVisible());
    EXPECT_TRUE(settings->refills().empty()) << "full again: no timer";

    // A use and a running timer are read back by the next run.
    tap(at.x, at.y);
    settings->save();
    reloadProgress();
    EXPECT_EQ(magnets(), 1);
    EXPECT_EQ(settings->refillSecondsLeft(magnet->id()), 60);
}

// A powerup button that acts on press, in World1's HUD: the key highlight resting on it uses nothing;
// a finger uses one as it goes down, Return one as it goes down, and a finger and Return, or Return
// and Space, holding it together one between them, in either order.
TEST_F(ShopTest, APowerupThatActsOnPressIsUsedOncePerPressAndNeverByTheHighlight)
{
    KXPScreenUi* hud = openPlay();
    ASSERT_NE(hud, nullptr);
    auto* button = dynamic_cast<KXPObjectButtonPowerup*>(buttonNamed(hud, "HUD Magnet"));
    ASSERT_NE(button, nullptr);
    auto* onPress = dynamic_cast<KXAttributeBool*>(button->model()->attribute("Force Action on Press"));
    ASSERT_NE(onPress, nullptr);
    onPress->setValue(true, true);
    settings->setInventoryCount(magnet, 9);
    const sg::SGPoint at = button->getPosition();
    const std::int32_t finger = 4;
    const float xs[] = {at.x};
    const float ys[] = {static_cast<float>(kxtest::kHeight) - at.y};
    sg::SGEGLView* view = director->getOpenGLView();
    KXPInputController* input = KXPInputController::shared();
    // Return and Space are both the pad's centre (23), each delivered as its own key.
    const sg::SGPressRecord::Holder space{sg::SGPressRecord::Source::Key, 32};
    const std::map<std::string, std::function<void()>> inputs = {
        {"finger down", [&] { view->handleTouchesBegin(1, &finger, xs, ys); }},
        {"finger up", [&] { view->handleTouchesEnd(1, &finger, xs, ys); }},
        {"Return down", [input] { input->keyDown(23); }},
        {"Return up", [input] { input->keyUp(23); }},
        {"Space down", [input, space] {
             const KXPInputController::DeliveredKey delivered(space);
             input->keyDown(23);
         }},
        {"Space up", [input, space] {
             const KXPInputController::DeliveredKey delivered(space);
             input->keyUp(23);
         }},
    };
    for (const KXPScreen::NodeEntry& entry : hud->nodeMap()) {
        if (auto* item = dynamic_cast<sg::SGMenuItem*>(entry.second)) {
            item->setHighlighted(false);
        }
    }
    button->setHighlighted(true);
    frames(1);
    EXPECT_EQ(magnets(), 9) << "the highlight only points at it";

    const std::vector<std::vector<std::string>> cases = {
        {"finger down", "finger up"},
        {"Return down", "Return up"},
        {"finger down", "Return down", "finger up", "Return up"},
        {"Return down", "finger down", "Return up", "finger up"},
        {"Return down", "Space down", "Return up", "Space up"},
        {"Space down", "Return down", "Return up", "Space up"},
    };
    for (const std::vector<std::string>& steps : cases) {
        SCOPED_TRACE(steps[0] + " first, of " + std::to_string(steps.size()) + " steps");
        const int before = magnets();
        inputs.at(steps[0])();
        EXPECT_EQ(magnets(), before - 1) << "used as the press goes down";
        for (std::size_t step = 1; step < steps.size(); ++step) {
            inputs.at(steps[step])();
        }
        frames(2);
        EXPECT_EQ(magnets(), before - 1) << "one press, one use";
        ASSERT_TRUE(button->isHighlighted());
    }
}

// What a button shows: "N" normal image, "S" selected image, "F" the highlight frame, "-" none.
std::string look(const KXPObjectButton* button)
{
    const sg::SGNode* normal = button->getNormalImage();
    const sg::SGNode* selected = button->getSelectedImage();
    std::string text;
    text += normal != nullptr && normal->isVisible() ? "N" : "-";
    text += selected != nullptr && selected->isVisible() ? "S" : "-";
    text += button->highlightFrame() != nullptr ? "F" : "-";
    return text;
}

// The key highlight over the menu's Music button, unmuted and muted: it never changes the flag or the
// mute look, shows as a frame in both states, and leaving it (by the arrows, after muting with a key
// press) keeps the muted look.
TEST_F(ShopTest, TheHighlightOverAMuteButtonLeavesItsFlagAndMuteLook)
{
    KXPScreen* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    KXPObjectButton* music = buttonNamed(menu, "Music");
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(music->selectionShowsState());
    struct Case {
        const char* name;
        bool muted;
        const char* plain;
        const char* highlighted;
    };
    for (const Case& c : {Case{"unmuted", false, "N--", "N-F"}, Case{"muted", true, "-S-", "-SF"}}) {
        SCOPED_TRACE(c.name);
        if (settings->isMuteBackground() != c.muted) {
            menu->soundController()->toggleBackgroundSoundAction(nullptr);
        }
        ASSERT_EQ(music->isSelected(), c.muted);
        EXPECT_EQ(look(music), c.plain);
        music->setHighlighted(true);
        EXPECT_EQ(look(music), c.highlighted);
        frames(2);
        EXPECT_EQ(look(music), c.highlighted) << "after updates";
        music->setHighlighted(false);
        EXPECT_EQ(look(music), c.plain);
        EXPECT_EQ(settings->isMuteBackground(), c.muted);
        EXPECT_EQ(music->isSelected(), c.muted);
    }

    // Unmuted, highlighted by the arrows, muted by a key press, then left by the arrows.
    menu->soundController()->toggleBackgroundSoundAction(nullptr);
    ASSERT_FALSE(settings->isMuteBackground());
    music->setHighlighted(true);
    tapHighlighted(menu);
    frames(1);
    EXPECT_TRUE(settings->isMuteBackground());
    EXPECT_EQ(look(music), "-SF") << "muted, still highlighted";
    menu->moveHighlight(15);
    EXPECT_FALSE(music->isHighlighted());
    EXPECT_TRUE(settings->isMuteBackground());
    EXPECT_EQ(look(music), "-S-") << "still shows muted once the highlight left";

    // A menu built with music muted shows it muted, without a highlight: the first arrow highlights
    // one button and Music stays muted.
    KXPScreenUi* again = KXPScreenUi::create();
    ASSERT_NE(again, nullptr);
    KXPObjectButton* builtMuted = buttonNamed(again, "Music");
    ASSERT_NE(builtMuted, nullptr);
    EXPECT_EQ(look(builtMuted), "-S-");
    again->moveHighlight(13);
    int highlighted = 0;
    for (const KXPScreen::NodeEntry& entry : again->nodeMap()) {
        if (auto* item = dynamic_cast<sg::SGMenuItem*>(entry.second)) {
            highlighted += item->isHighlighted() ? 1 : 0;
        }
    }
    EXPECT_EQ(highlighted, 1);
    EXPECT_TRUE(builtMuted->isSelected());
    EXPECT_TRUE(settings->isMuteBackground());
}

// World1's HUD Switch: moving the highlight onto it and away never toggles it or sends its action;
// the highlight shows as the frame in both positions; Enter (a press by keys) toggles it.
TEST_F(ShopTest, TheHighlightOverTheSwitchNeverTogglesIt)
{
    KXPScreenUi* hud = openPlay();
    ASSERT_NE(hud, nullptr);
    auto* toggle = dynamic_cast<KXPObjectButtonSwitch*>(buttonNamed(hud, "Switch"));
    ASSERT_NE(toggle, nullptr);
    std::vector<int> codes;
    KXPInputController* input = KXPInputController::current();
    ASSERT_NE(input, nullptr);
    input->subscribe(KXPInputActionPressed, &codes, [&codes](sg::SGObject*) { codes.push_back(11); }, 0);
    input->subscribe(KXPInputActionReleased, &codes, [&codes](sg::SGObject*) { codes.push_back(12); }, 0);
    const bool start = toggle->isOn();
    for (const bool on : {start, !start}) {
        SCOPED_TRACE(on ? "on" : "off");
        ASSERT_EQ(toggle->isOn(), on);
        EXPECT_EQ(look(toggle), "N--");
        toggle->setHighlighted(true);
        EXPECT_EQ(look(toggle), "N-F");
        frames(2);
        toggle->setHighlighted(false);
        frames(2);
        EXPECT_EQ(look(toggle), "N--");
        EXPECT_EQ(toggle->isOn(), on) << "the highlight toggles nothing";
        EXPECT_TRUE(codes.empty()) << "and sends nothing";

        toggle->setHighlighted(true);
        tapHighlighted(hud);
        frames(2);
        EXPECT_EQ(toggle->isOn(), !on) << "a key press toggles it";
        EXPECT_EQ(KXSwitchStates::state(toggle->model().get()), !on);
        EXPECT_EQ(codes, std::vector<int>({on ? 12 : 11}));
        EXPECT_EQ(look(toggle), "N-F") << "still highlighted";
        toggle->setHighlighted(false);
        codes.clear();
    }
    input->unsubscribeAll(&codes);
}

// The arrows over each screen of the sample.

constexpr int kUp = 12;
constexpr int kDown = 13;
constexpr int kLeft = 14;
constexpr int kRight = 15;

// Enabled, and visible with every parent up to the screen.
bool shown(const sg::SGMenuItem* item, const KXPScreen* screen)
{
    if (!item->isEnabled()) {
        return false;
    }
    for (const sg::SGNode* node = item; node != nullptr && node != screen; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

// Every menu item under the node, in tree order.
void collectItems(sg::SGNode* node, std::vector<sg::SGMenuItem*>& items)
{
    sg::SGArray* children = node->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        auto* child = static_cast<sg::SGNode*>(children->objectAtIndex(i));
        if (auto* item = dynamic_cast<sg::SGMenuItem*>(child)) {
            items.push_back(item);
        }
        collectItems(child, items);
    }
}

// Where a player sees the item: its position on the window.
std::string placeOf(sg::SGMenuItem* item)
{
    const sg::SGPoint at = item->getParent()->convertToWorldSpace(item->getPosition());
    std::ostringstream text;
    text << "(" << at.x << ", " << at.y << ")";
    return text.str();
}

KXPObjectCharacterSelector* selectorOf(KXPScreen* screen)
{
    for (const KXPScreen::NodeEntry& entry : screen->nodeMap()) {
        if (auto* selector = dynamic_cast<KXPObjectCharacterSelector*>(entry.second)) {
            return selector;
        }
    }
    return nullptr;
}

// The shown items of the screen.
std::vector<sg::SGMenuItem*> shownItems(KXPScreen* screen)
{
    std::vector<sg::SGMenuItem*> all;
    collectItems(screen->nodeContainer(), all);
    std::vector<sg::SGMenuItem*> items;
    for (sg::SGMenuItem* item : all) {
        if (shown(item, screen)) {
            items.push_back(item);
        }
    }
    return items;
}
void clearHighlights(KXPScreen* screen)
{
    std::vector<sg::SGMenuItem*> all;
    collectItems(screen->nodeContainer(), all);
    for (sg::SGMenuItem* item : all) {
        if (item->isHighlighted()) {
            item->setHighlighted(false);
        }
    }
}
// The highlighted shown item, or null.
sg::SGMenuItem* highlighted(KXPScreen* screen)
{
    for (sg::SGMenuItem* item : shownItems(screen)) {
        if (item->isHighlighted()) {
            return item;
        }
    }
    return nullptr;
}

// Fails for each shown item that some other shown item cannot reach by arrows.
void expectEveryItemReachable(KXPScreen* screen)
{
    const std::vector<sg::SGMenuItem*> items = shownItems(screen);
    ASSERT_FALSE(items.empty());
    std::map<sg::SGMenuItem*, std::set<sg::SGMenuItem*>> next;
    for (sg::SGMenuItem* from : items) {
        for (int direction : {kUp, kDown, kLeft, kRight}) {
            clearHighlights(screen);
            from->setHighlighted(true);
            screen->moveHighlight(direction);
            sg::SGMenuItem* to = highlighted(screen);
            ASSERT_NE(to, nullptr) << "an arrow from " << placeOf(from) << " dropped the highlight";
            next[from].insert(to);
        }
    }
    clearHighlights(screen);
    for (sg::SGMenuItem* start : items) {
        std::set<sg::SGMenuItem*> reached = {start};
        std::vector<sg::SGMenuItem*> queue = {start};
        while (!queue.empty()) {
            sg::SGMenuItem* at = queue.back();
            queue.pop_back();
            for (sg::SGMenuItem* to : next[at]) {
                if (reached.insert(to).second) {
                    queue.push_back(to);
                }
            }
        }
        for (sg::SGMenuItem* item : items) {
            EXPECT_TRUE(reached.count(item) == 1)
                << "no arrows lead from " << placeOf(start) << " to " << placeOf(item);
        }
    }
}

// Each screen of the sample, the shop with its strip turned to a locked character so that the unlock
// plate shows: every shown button leads to every other by some arrows.
TEST_F(ShopTest, EveryShownButtonOfEachSampleScreenIsReachedByTheArrows)
{
    struct Case {
        const char* world;
        const char* interface;
    };
    const Case cases[] = {{"", "Menu"},           {"", "Shop"},      {"World1", ""},  {"World1", "Pause"},
                          {"World1", "GameOver"}, {"Gallery", ""},   {"World4", ""},  {"World2", ""},
                          {"Portals", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.world) + " / " + c.interface);
        KXPScreenUi* screen = openScreen(c.world, c.interface);
        ASSERT_NE(screen, nullptr);
        if (KXPObjectCharacterSelector* selector = selectorOf(screen)) {
            selector->setCurrentIndex(1);
            frames(10);
            ASSERT_NE(selector->unlockButton(), nullptr);
            ASSERT_TRUE(shown(selector->unlockButton(), screen)) << "the strip's unlock plate shows";
        }
        expectEveryItemReachable(screen);
    }
}

// The strip's unlock plate: the arrows highlight it (with the yellow frame), and the screen's press
// of the highlighted button unlocks the character with the coins the wallet holds.
TEST_F(ShopTest, TheStripsUnlockPlateTakesTheHighlightAndItsPress)
{
    KXPScreenUi* shop = openScreen("", "Shop");
    ASSERT_NE(shop, nullptr);
    KXPObjectCharacterSelector* selector = selectorOf(shop);
    ASSERT_NE(selector, nullptr);
    ASSERT_FALSE(KXPSettingsController::shared()->isCharacterUnlocked(1));
    selector->setCurrentIndex(1);
    frames(10);
    sg::SGMenuItemSprite* plate = selector->unlockButton();
    ASSERT_NE(plate, nullptr);
    ASSERT_TRUE(shown(plate, shop));

    // From every shown item some arrows lead to the plate; walked from the first arrow's start.
    clearHighlights(shop);
    std::set<sg::SGMenuItem*> seen;
    std::vector<sg::SGMenuItem*> queue = {nullptr};
    bool reached = false;
    while (!queue.empty() && !reached) {
        sg::SGMenuItem* from = queue.back();
        queue.pop_back();
        for (int direction : {kUp, kDown, kLeft, kRight}) {
            clearHighlights(shop);
            if (from != nullptr) {
                from->setHighlighted(true);
            }
            shop->moveHighlight(direction);
            sg::SGMenuItem* to = highlighted(shop);
            if (to == plate) {
                reached = true;
                break;
            }
            if (to != nullptr && seen.insert(to).second) {
                queue.push_back(to);
            }
        }
    }
    ASSERT_TRUE(reached) << "no arrows lead to the unlock plate";
    EXPECT_TRUE(plate->isHighlighted());
    EXPECT_NE(KXPHighlightFrame::of(plate), nullptr) << "the plate shows the yellow frame";

    setWallet(1000);
    tapHighlighted(shop);
    frames(2);
    EXPECT_TRUE(KXPSettingsController::shared()->isCharacterUnlocked(1)) << "Return on the plate unlocks";
    EXPECT_FALSE(plate->isHighlighted()) << "the plate hid with its character unlocked";
    EXPECT_EQ(KXPHighlightFrame::of(plate), nullptr);
}

// A highlighted button that hides, that is disabled or whose parent hides loses the highlight at the
// next frame, and the screen's press passes it over meanwhile.
TEST_F(ShopTest, TheHighlightLeavesAButtonThatHidesOrIsDisabled)
{
    KXPScreenUi* menu = openScreen("", "Menu");
    ASSERT_NE(menu, nullptr);
    KXPObjectButton* shopButton = buttonNamed(menu, "Shop");
    ASSERT_NE(shopButton, nullptr);
    struct Case {
        const char* name;
        void (*hide)(KXPObjectButton*, bool);
    };
    const Case cases[] = {
        {"hidden", [](KXPObjectButton* b, bool off) { b->setVisible(!off); }},
        {"disabled", [](KXPObjectButton* b, bool off) { b->setEnabled(!off); }},
        {"layer hidden", [](KXPObjectButton* b, bool off) { b->getParent()->setVisible(!off); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearHighlights(menu);
        shopButton->setHighlighted(true);
        ASSERT_NE(shopButton->highlightFrame(), nullptr);
        c.hide(shopButton, true);
        tapHighlighted(menu);
        frames(1);
        EXPECT_FALSE(menu->hasDeferredAction()) << "the press passed over the button";
        EXPECT_EQ(KXPScreen::currentScreen(), menu);
        EXPECT_FALSE(shopButton->isHighlighted());
        EXPECT_EQ(shopButton->highlightFrame(), nullptr);
        c.hide(shopButton, false);
        frames(1);
        EXPECT_FALSE(shopButton->isHighlighted()) << "shown again, it does not take the highlight back";
    }
}

// Mute buttons heard through a loopback device: what plays is really heard, what stops is silent.
class SoundControlTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        if (setUpStopped()) {
            return;
        }
        ASSERT_TRUE(sg::experimental::AudioEngine::ensureInitialized());
        ASSERT_NE(output.device(), nullptr);
    }
    // The last 50 ms after letting the mixer's fades pass; the music's stream thread gets time to refill.
    double listen()
    {
        output.renderRms(441);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        DirectorFixture::frames(1);
        return output.renderRms(2205);
    }
    // Listens until the sound is heard; the hang guard only ends a wait for one that never comes.
    bool heard()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(audiotest::kHangGuard);
        do {
            if (listen() > 100.0) {
                return true;
            }
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    static constexpr double kSilence = 2.0;
    audiotest::LoopbackOutput output;
};

TEST_F(SoundControlTest, MenuButtonsSilenceMusicAndEffectsAndTheChoicePersists)
{
    KXPScreen* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    KXPObjectButton* effects = buttonNamed(menu, "Effects");
    KXPObjectButton* music = buttonNamed(menu, "Music");
    ASSERT_NE(effects, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(effects->isSelected());
    EXPECT_FALSE(music->isSelected());
    ASSERT_TRUE(heard()) << "the menu's music";

    tap(170, 560);
    EXPECT_TRUE(settings->isMuteBackground());
    EXPECT_TRUE(music->isSelected()) << "shows muted";
    EXPECT_LT(listen(), kSilence);

    KXSound effect(kxtest::named<KXModelSound>("Hit"), kKXSoundChannelGame);
    effect.play(true, false);
    EXPECT_TRUE(heard()) << "effects still sound";
    tap(80, 560);
    EXPECT_TRUE(settings->isMuteEffects());
    EXPECT_TRUE(effects->isSelected());
    EXPECT_LT(listen(), kSilence) << "the looping effect stopped at once";
    effect.play(true, false);
    EXPECT_LT(listen(), kSilence) << "a new effect stays silent";

    tap(170, 560);
    EXPECT_FALSE(settings->isMuteBackground());
    EXPECT_FALSE(music->isSelected());
    EXPECT_TRUE(heard()) << "the music that was muted plays again";

    // All sound: one flag set mutes both; both set unmute both.
    KXSoundController* sound = menu->soundController();
    ASSERT_NE(sound, nullptr);
    sound->toggleAllSoundAction(nullptr);
    EXPECT_TRUE(settings->isMuteEffects() && settings->isMuteBackground());
    EXPECT_LT(listen(), kSilence);

    reloadProgress();
    EXPECT_TRUE(settings->isMuteEffects());
    EXPECT_TRUE(settings->isMuteBackground());
    // A screen built in the next run shows the flags.
    KXPScreenUi* again = KXPScreenUi::create();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(buttonNamed(again, "Effects")->isSelected());
    EXPECT_TRUE(buttonNamed(again, "Music")->isSelected());

    sound->toggleAllSoundAction(nullptr);
    EXPECT_FALSE(settings->isMuteEffects() || settings->isMuteBackground());
    effect.play(true, false);
    EXPECT_TRUE(heard());
}

} // namespace
