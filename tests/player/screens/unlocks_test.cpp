#include <cstdint>
#include <functional>
#include <map>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXBaseAttribute.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXModelObjectCharacterSelector.h"
#include "description/models/objects/KXModelObjectLockButton.h"
#include "description/models/objects/KXModelObjectUnlocker.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGPoolManager.h"
#include "engine/base/SGString.h"
#include "engine/director/SGEGLView.h"
#include "engine/labels/SGLabelBMFont.h"
#include "engine/menus/SGMenuItemSprite.h"
#include "engine/menus/SGPressRecord.h"
#include "engine/nodes/SGScene.h"
#include "engine/store/SGUserDefault.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPInputActionCode.h"
#include "player/objects/KXPInputController.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPGameLoaded.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/progress/KXSwitchStates.h"
#include "player/screens/KXPObjectButtonLock.h"
#include "player/screens/KXPObjectButtonSwitch.h"
#include "player/screens/KXPObjectButtonUnlockCharacter.h"
#include "player/screens/KXPObjectCharacterSelector.h"
#include "player/screens/KXPRuntimeUnlockServices.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "player/services/KXLinkLauncher.h"
#include "player/services/KXLinkPolicy.h"
#include "player/services/KXServices.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/ScreensFixture.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kxtest::kHeight;
using kxtest::kWidth;
using kxtest::NoValues;

struct RecordingLauncher : KXLinkLauncher {
    std::vector<std::string> opened;
    bool canOpen(const std::string& url) override { return KXLinkPolicy::isOpenable(url); }
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
};

// An attribute of a loaded model from its text form, as the editor's property lists give it.
void setAttribute(const std::shared_ptr<KXModel>& model, const char* key, const std::string& text)
{
    KXBaseAttribute* attribute = model->attribute(key);
    ASSERT_NE(attribute, nullptr) << key;
    sg::SGDictionary* form = sg::SGDictionary::create();
    form->setObject(sg::SGString::create(text), "value");
    attribute->initWithDictionary(form);
}

void setWallet(std::int32_t coins)
{
    KXPScoreStore::global().coins.total = coins;
    KXPScoreStore::global().coins.current = coins;
}

// The sample game through the screens controller with the real game scene, its progress saved to a
// folder of the test's own; the link service hands links to a recorder.
class UnlocksTest : public kxtest::ScreensFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
        sg::SGUserDefault::purgeSharedUserDefault();
        setGameLoaded(true);
        KXPSettingsController::destroy();
        KXLockStates::clear();
        KXSwitchStates::clear();
        registerSampleAssetClasses();
        KXPInterfaceValues::setShared(&values);
        KXPScoreStore::clear();
        launcher = std::make_shared<RecordingLauncher>();
        KXServices::shared()->setLinkLauncher(launcher);
        startScreens();
    }
    void TearDown() override
    {
        stopScreens();
        KXServices::shared()->setLinkLauncher(nullptr);
        KXPInterfaceValues::setShared(nullptr);
        KXPScoreStore::clear();
        KXLockStates::clear();
        KXSwitchStates::clear();
        KXPSettingsController::destroy();
        sg::SGUserDefault::purgeSharedUserDefault();
        setGameLoaded(false);
        KXPObjectAsset::resetHooks();
        DirectorFixture::TearDown();
    }

    // Start, then the end of loading follows "Load" to the menu.
    void toMenu()
    {
        runCurrentScene();
        ASSERT_TRUE(controller->openUiConnection("Load", false));
        runCurrentScene();
        frames(30);
        ASSERT_EQ(keyOf(runningUi()), "Menu");
    }
    void toShop()
    {
        ASSERT_NO_FATAL_FAILURE(toMenu());
        tap(568, 220);
        frames(30);
        ASSERT_EQ(keyOf(runningUi()), "Shop");
    }
    void touch(int phase, float x, float y)
    {
        const std::int32_t id = 2;
        const float xs[] = {x};
        const float ys[] = {static_cast<float>(kHeight) - y};
        sg::SGEGLView* view = director->getOpenGLView();
        if (phase == 0) {
            view->handleTouchesBegin(1, &id, xs, ys);
        } else if (phase == 1) {
            view->handleTouchesMove(1, &id, xs, ys);
        } else {
            view->handleTouchesEnd(1, &id, xs, ys);
        }
    }
    // What a fresh settings controller reads back from the saved files, with every table emptied.
    static void reloadProgress()
    {
        KXLockStates::deserialize("");
        KXPScoreStore::clear();
        KXPSettingsController::destroy();
        sg::SGUserDefault::purgeSharedUserDefault();
        KXPSettingsController::shared()->load();
    }

    kxtest::TempDir dir;
    std::shared_ptr<RecordingLauncher> launcher;
    NoValues values;
};

TEST_F(UnlocksTest, LockOpensForCoinsFollowsIntoItsWorldAndStaysOpen)
{
    ASSERT_NO_FATAL_FAILURE(toMenu());
    auto* lock = dynamic_cast<KXPObjectButtonLock*>(buttonNamed(runningUi(), "World Lock"));
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->isLocked()) << "a name never stored is locked";

    // 4 coins for a price of 5: the alert, nothing debited, still locked, still on the menu.
    setWallet(4);
    kxtest::StdoutCapture refused;
    tap(568, 120);
    frames(20);
    EXPECT_NE(refused.finish().find("Warning"), std::string::npos);
    EXPECT_TRUE(lock->isLocked());
    EXPECT_EQ(KXPScoreStore::global().coins.total, 4);
    EXPECT_EQ(keyOf(runningUi()), "Menu");

    // 5 coins: paid, open and, with "Auto Follow", on into World3 from its "World3 Vault" section.
    setWallet(5);
    tap(568, 120);
    frames(30);
    EXPECT_EQ(KXPScoreStore::global().coins.total, 0);
    EXPECT_FALSE(KXLockStates::state("World Lock"));
    const auto bonus = kxtest::named<KXModelLevelSection>("World3 Vault");
    ASSERT_NE(bonus, nullptr);
    EXPECT_EQ(controller->startSectionId(), static_cast<int>(bonus->id()));
    KXPScreenScene* world = runningWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(keyOf(world), "World3");

    // A fresh settings controller reads the open lock and the emptied wallet back.
    director->replaceScene(sg::SGScene::create());
    switchFrame();
    reloadProgress();
    EXPECT_FALSE(KXLockStates::state("World Lock"));
    EXPECT_EQ(KXPScoreStore::global().coins.total, 0);
}

// Which of a menu item's images show: "N" normal, "S" selected, "-" neither.
std::string look(const sg::SGMenuItemSprite* item)
{
    const sg::SGNode* normal = item->getNormalImage();
    const sg::SGNode* selected = item->getSelectedImage();
    std::string text;
    text += normal != nullptr && normal->isVisible() ? "N" : "-";
    text += selected != nullptr && selected->isVisible() ? "S" : "-";
    return text;
}

// A key highlight on the lock shows through every rebuild of its images: the reset emptying the lock
// states, opening, and closing again by "Auto Lock".
TEST_F(UnlocksTest, AHighlightedLockKeepsItsHighlightedLookWhenItsImagesAreRebuilt)
{
    ASSERT_NO_FATAL_FAILURE(toMenu());
    auto* lock = dynamic_cast<KXPObjectButtonLock*>(buttonNamed(runningUi(), "World Lock"));
    ASSERT_NE(lock, nullptr);
    lock->setHighlighted(true);
    frames(1);
    ASSERT_EQ(look(lock), "-S");

    KXLockStates::clear();
    EXPECT_TRUE(lock->isHighlighted());
    EXPECT_EQ(look(lock), "-S") << "after the reset's refresh";
    frames(2);
    EXPECT_EQ(look(lock), "-S");

    KXLockStates::state("World Lock") = false;
    frames(1);
    EXPECT_FALSE(lock->isLocked());
    EXPECT_EQ(look(lock), "-S") << "opened under the highlight";
    KXLockStates::state("World Lock") = true;
    frames(1);
    EXPECT_EQ(look(lock), "-S") << "closed again under the highlight";

    lock->setHighlighted(false);
    EXPECT_EQ(look(lock), "N-");
    KXLockStates::clear();
    EXPECT_EQ(look(lock), "N-") << "a lock without the highlight shows its normal image";
}

// A key of the game's key bindings handed on as the platform's key router does: recorded with the
// screen in front, it presses that screen's buttons of the key; its release activates those it was
// the last holder of, when it comes up where it went down.
void bindingKey(bool down, int code)
{
    sg::SGPressRecord& record = sg::SGPressRecord::shared();
    const sg::SGPressRecord::Holder key{sg::SGPressRecord::Source::Key, code};
    KXPInputController* input = KXPInputController::shared();
    if (down) {
        record.press(key, KXPInputController::keyScreen());
        input->keyButtonDown(code, key);
        return;
    }
    const sg::SGPressRecord::Released released = record.release(key);
    if (released.pressedItems && !released.screenGone && released.screen == KXPInputController::keyScreen()) {
        input->keyButtonUp(released.items);
    }
}

// One press of a button acts once however many hold it together: the menu's Reset, made a share
// button pressed by R, held by a finger and R in either order, or by a finger and Return on the key
// highlight; alone, each of them shares once.
TEST_F(UnlocksTest, AShareButtonHeldByAFingerAndAKeyTogetherSharesOnce)
{
    const auto reset = kxtest::named<KXModelObjectButton>("Reset");
    ASSERT_NE(reset, nullptr);
    setAttribute(reset, "Action", "kShareButton");
    ASSERT_NO_FATAL_FAILURE(toMenu());
    KXPScreenUi* menu = runningUi();
    KXPObjectButton* share = buttonNamed(menu, "Reset");
    ASSERT_NE(share, nullptr);
    for (const KXPScreen::NodeEntry& entry : menu->nodeMap()) {
        if (auto* item = dynamic_cast<sg::SGMenuItem*>(entry.second)) {
            item->setHighlighted(false);
        }
    }
    share->setHighlighted(true);
    // Reset stands at (240, 60); R is 82, Return the pad's centre (23).
    const std::map<std::string, std::function<void()>> inputs = {
        {"finger down", [this] { touch(0, 240, 60); }},
        {"finger up", [this] { touch(2, 240, 60); }},
        {"R down", [] { bindingKey(true, 82); }},
        {"R up", [] { bindingKey(false, 82); }},
        {"Return down", [] { KXPInputController::shared()->keyDown(23); }},
        {"Return up", [] { KXPInputController::shared()->keyUp(23); }},
    };
    const std::vector<std::vector<std::string>> cases = {
        {"finger down", "R down", "finger up", "R up"},
        {"R down", "finger down", "finger up", "R up"},
        {"finger down", "R down", "R up", "finger up"},
        {"finger down", "Return down", "Return up", "finger up"},
        {"Return down", "finger down", "finger up", "Return up"},
        {"finger down", "Return down", "finger up", "Return up"},
        {"finger down", "finger up"},
        {"R down", "R up"},
        {"Return down", "Return up"},
    };
    for (const std::vector<std::string>& steps : cases) {
        std::string name;
        for (const std::string& step : steps) {
            name += step + ", ";
        }
        SCOPED_TRACE(name);
        kxtest::StdoutCapture capture;
        for (const std::string& step : steps) {
            inputs.at(step)();
        }
        frames(3);
        const std::string out = capture.finish();
        std::size_t shares = 0;
        for (std::size_t at = out.find("Share Button Action"); at != std::string::npos;
             at = out.find("Share Button Action", at + 1)) {
            ++shares;
        }
        EXPECT_EQ(shares, 1u) << out;
        EXPECT_TRUE(share->isHighlighted());
        EXPECT_EQ(sg::SGPressRecord::shared().holderCount(share), 1u) << "the highlight alone holds it";
        ASSERT_EQ(keyOf(runningUi()), "Menu");
    }
}

// The World Lock for no coins and without "Auto Follow", pressed by G too: a finger and G holding
// it together open it once, and the open lock is not pressed a second time into its world.
TEST_F(UnlocksTest, AFreeLockHeldByAFingerAndItsKeyOpensWithoutStartingItsWorld)
{
    const auto model = kxtest::named<KXModelObjectLockButton>("World Lock");
    ASSERT_NE(model, nullptr);
    setAttribute(model, "Price", "0");
    setAttribute(model, "Auto Follow", "false");
    setAttribute(model, "Keyboard Key", "71");
    ASSERT_NO_FATAL_FAILURE(toMenu());
    auto* lock = dynamic_cast<KXPObjectButtonLock*>(buttonNamed(runningUi(), "World Lock"));
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(lock->isLocked());
    touch(0, 568, 120);
    bindingKey(true, 71);
    touch(2, 568, 120);
    bindingKey(false, 71);
    frames(30);
    EXPECT_FALSE(lock->isLocked());
    EXPECT_FALSE(KXLockStates::state("World Lock"));
    EXPECT_EQ(keyOf(runningUi()), "Menu") << "one press, one action: it opened and stays";
}

TEST_F(UnlocksTest, AnOpenLockToTheNextSectionAfterTheLastStartsAtNoneAndClosesWithAutoLock)
{
    KXLockStates::state("World Lock") = false;
    ASSERT_NO_FATAL_FAILURE(toMenu());
    auto* lock = dynamic_cast<KXPObjectButtonLock*>(buttonNamed(runningUi(), "World Lock"));
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->isLocked());
    setAttribute(lock->model(), "Destination", "kNextSceneDestination");
    setAttribute(lock->model(), "Auto Lock", "1");
    const auto vault = kxtest::named<KXModelLevelSection>("World3 Vault");
    ASSERT_NE(vault, nullptr);
    controller->setStartSectionId(static_cast<int>(vault->id()));
    setWallet(3);
    tap(568, 120);
    EXPECT_EQ(controller->startSectionId(), 0) << "no section follows the last one";
    EXPECT_TRUE(lock->isLocked()) << "closed again once it led on";
    EXPECT_EQ(KXPScoreStore::global().coins.total, 3) << "an open lock costs nothing";
    frames(30);
    EXPECT_EQ(keyOf(runningWorld()), "World3");
}

TEST_F(UnlocksTest, SwitchSendsTwelveElevenTwelveAndLeavesTheHudPlaying)
{
    ASSERT_NO_FATAL_FAILURE(toMenu());
    tap(568, 320);
    frames(30);
    KXPScreenScene* world = runningWorld();
    ASSERT_NE(world, nullptr);
    KXPScreenUi* hud = KXPScreensController::interfaceChildOf(world);
    ASSERT_EQ(keyOf(hud), "HUD");
    auto* toggle = dynamic_cast<KXPObjectButtonSwitch*>(buttonNamed(hud, "Switch"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isOn());

    std::vector<int> codes;
    KXPInputController* input = KXPInputController::current();
    ASSERT_NE(input, nullptr);
    input->subscribe(KXPInputActionPressed, &codes, [&codes](sg::SGObject*) { codes.push_back(11); }, 0);
    input->subscribe(KXPInputActionReleased, &codes, [&codes](sg::SGObject*) { codes.push_back(12); }, 0);
    for (int i = 0; i < 3; ++i) {
        tap(kWidth - 90.0f, 172.0f);
        frames(3);
    }
    EXPECT_EQ(codes, std::vector<int>({12, 11, 12}));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(KXSwitchStates::state(toggle->model().get()));
    EXPECT_EQ(controller->currentInterfaceName(), "HUD") << "a switch never navigates";

    // A restart empties the stored positions and the components it drives start on again: the
    // switch left off is on again too, so its next tap turns them off.
    KXSwitchStates::clear();
    tap(kWidth - 90.0f, 172.0f);
    frames(3);
    EXPECT_EQ(codes, std::vector<int>({12, 11, 12, 12}));
    EXPECT_FALSE(toggle->isOn());
    input->unsubscribeAll(&codes);

    // The Jump and Pause buttons beside it still take their taps.
    tap(kWidth - 140.0f, 80.0f);
    frames(2);
    EXPECT_EQ(codes.size(), 4u);
    tap(kWidth - 140.0f, 580.0f);
    frames(30);
    EXPECT_TRUE(world->isPaused());
}

TEST_F(UnlocksTest, UnlockGreenBuysTheSecondCharacterAndTheProgressKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(toShop());
    auto* green = dynamic_cast<KXPObjectButtonUnlockCharacter*>(buttonNamed(runningUi(), "Unlock Green"));
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->characterIndex(), 1);
    EXPECT_EQ(green->displayState(), KXPCharacterButtonLocked);
    ASSERT_NE(green->image(), nullptr);
    ASSERT_NE(green->regularIcon(), nullptr);
    EXPECT_TRUE(green->image()->isVisible());
    EXPECT_FALSE(green->regularIcon()->isVisible());

    KXPSettingsController* settings = KXPSettingsController::shared();
    setWallet(9);
    kxtest::StdoutCapture poor;
    tap(1000, 200);
    frames(2);
    EXPECT_NE(poor.finish().find("not enought coins to unlock"), std::string::npos);
    EXPECT_FALSE(settings->isCharacterUnlocked(1));
    EXPECT_EQ(KXPScoreStore::global().coins.total, 9);

    // 10.0 against 10 coins: compared as floats, the wallet empties.
    setWallet(10);
    tap(1000, 200);
    frames(2);
    EXPECT_TRUE(settings->isCharacterUnlocked(1));
    EXPECT_EQ(settings->selectedCharacter(), 1);
    EXPECT_EQ(KXPScoreStore::global().coins.total, 0);
    EXPECT_EQ(green->displayState(), KXPCharacterButtonSelected);
    EXPECT_FALSE(green->image()->isVisible());
    EXPECT_TRUE(green->regularIcon()->isVisible()) << "no selected icon: the regular one stands in";

    director->replaceScene(sg::SGScene::create());
    switchFrame();
    reloadProgress();
    EXPECT_TRUE(KXPSettingsController::shared()->isCharacterUnlocked(1));
    EXPECT_EQ(KXPSettingsController::shared()->selectedCharacter(), 1);
}

// "Unlock Green" highlighted (by keys, or a finger resting on it) is framed in every state of its
// character, kept through the updates that show the state every frame. While the runner is locked
// its pressed image stands in for its picture (the price plate); once bought it keeps the runner's
// own look, with no price plate under the icon. So does a button of the runner without a picture:
// its grey square replaces the black one only while the runner is locked.
TEST_F(UnlocksTest, UnlockGreenShowsItsHighlightInEveryStateOfItsCharacter)
{
    ASSERT_NO_FATAL_FAILURE(toShop());
    auto* green = dynamic_cast<KXPObjectButtonUnlockCharacter*>(buttonNamed(runningUi(), "Unlock Green"));
    ASSERT_NE(green, nullptr);
    ASSERT_EQ(green->getNormalImage(), green->image());
    ASSERT_NE(green->getSelectedImage(), nullptr);
    ASSERT_NE(green->regularIcon(), nullptr);
    // The same runner's button without an "Image", updated here by hand.
    const auto bareModel = std::dynamic_pointer_cast<KXModelObjectButton>(
        KXModelController::shared()->createModel("KXModelObjectButtonCharacterUnlock"));
    ASSERT_NE(bareModel, nullptr);
    setAttribute(bareModel, "Character", std::to_string(kxtest::named<KXModelAssetCharacter>("Runner Green")->id()));
    auto* bare = dynamic_cast<KXPObjectButtonUnlockCharacter*>(KXPObjectButton::createButton(bareModel, runningUi()));
    ASSERT_NE(bare, nullptr);
    bare->retain();
    ASSERT_EQ(bare->image(), nullptr);
    ASSERT_NE(bare->regularIcon(), nullptr);
    KXPSettingsController* settings = KXPSettingsController::shared();

    struct Case {
        const char* name;
        bool unlocked;
        int selectedCharacter;
        KXPCharacterButtonState state;
        const char* plain;
        const char* highlighted;
        const char* barePlain;
        const char* bareHighlighted;
    };
    const Case cases[] = {
        {"locked", false, 0, KXPCharacterButtonLocked, "N-", "-S", "N-", "-S"},
        {"unlocked", true, 0, KXPCharacterButtonUnlocked, "--", "--", "N-", "N-"},
        {"unlocked and selected", true, 1, KXPCharacterButtonSelected, "--", "--", "N-", "N-"},
    };
    const auto advance = [&](int n) {
        frames(n);
        for (int i = 0; i < n; ++i) {
            bare->update(kxtest::kStep);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->reset(false);
        if (c.unlocked) {
            settings->unlockCharacter(1);
        }
        settings->setSelectedCharacter(c.selectedCharacter);
        advance(2);
        ASSERT_EQ(green->displayState(), c.state);
        ASSERT_EQ(bare->displayState(), c.state);
        EXPECT_EQ(look(green), c.plain);
        EXPECT_EQ(look(bare), c.barePlain);

        for (KXPObjectButtonUnlockCharacter* button : {green, bare}) {
            button->setHighlighted(true);
        }
        EXPECT_EQ(look(green), c.highlighted) << "at once";
        EXPECT_EQ(look(bare), c.bareHighlighted) << "at once";
        advance(3);
        EXPECT_EQ(look(green), c.highlighted) << "after updates";
        EXPECT_EQ(look(bare), c.bareHighlighted) << "after updates";
        EXPECT_EQ(green->regularIcon()->isVisible(), c.unlocked) << "the runner shows in the frame";
        EXPECT_TRUE(bare->regularIcon()->isVisible()) << "without a picture the runner shows in every state";
        for (KXPObjectButtonUnlockCharacter* button : {green, bare}) {
            EXPECT_NE(button->highlightFrame(), nullptr);
            button->setHighlighted(false);
            EXPECT_EQ(button->highlightFrame(), nullptr);
        }
        EXPECT_EQ(look(green), c.plain) << "at once";
        EXPECT_EQ(look(bare), c.barePlain) << "at once";
        advance(1);
        EXPECT_EQ(look(green), c.plain);
        EXPECT_EQ(look(bare), c.barePlain);

        // A finger resting on it shows the same look.
        for (KXPObjectButtonUnlockCharacter* button : {green, bare}) {
            button->selected();
        }
        EXPECT_EQ(look(green), c.highlighted) << "pressed";
        EXPECT_EQ(look(bare), c.bareHighlighted) << "pressed";
        advance(2);
        EXPECT_EQ(look(green), c.highlighted) << "held";
        EXPECT_EQ(look(bare), c.bareHighlighted) << "held";
        EXPECT_EQ(green->regularIcon()->isVisible(), c.unlocked) << "held";
        for (KXPObjectButtonUnlockCharacter* button : {green, bare}) {
            button->unselected();
        }
        EXPECT_EQ(look(green), c.plain) << "released";
        EXPECT_EQ(look(bare), c.barePlain) << "released";
    }
    bare->release();

    // Pressed by keys while locked and highlighted: the unlock happens and the highlight stays on.
    settings->reset(false);
    frames(1);
    green->setHighlighted(true);
    setWallet(10);
    tapHighlighted(runningUi());
    frames(2);
    EXPECT_EQ(green->displayState(), KXPCharacterButtonSelected);
    EXPECT_EQ(look(green), "--") << "bought: the runner, no price plate";
    EXPECT_NE(green->highlightFrame(), nullptr);
    EXPECT_TRUE(green->regularIcon()->isVisible());
}

TEST_F(UnlocksTest, SelectorMovesByTapsAndDragsAndUnlocksWithCoinsAndWebLinks)
{
    ASSERT_NO_FATAL_FAILURE(toShop());
    KXPScreenUi* shop = runningUi();
    auto* selector = dynamic_cast<KXPObjectCharacterSelector*>(shop->findCharacterSelector());
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->items().size(), 2u);
    EXPECT_EQ(selector->currentIndex(), 0);
    ASSERT_NE(selector->unlockButton(), nullptr);
    frames(30);

    // A tap 240 right of the middle moves one on; the green runner is locked, so the selection stays.
    tap(800 + 240, 420);
    EXPECT_EQ(selector->currentIndex(), 1);
    EXPECT_EQ(KXPSettingsController::shared()->selectedCharacter(), 0);
    frames(60);
    EXPECT_NEAR(selector->smoothedOffset(), -200.0f, 5.0f) << "the strip glides to the current character";
    ASSERT_NE(selector->priceLabel(), nullptr);
    EXPECT_TRUE(selector->priceLabel()->isVisible());
    EXPECT_TRUE(selector->unlockButton()->isVisible());
    // 90 left moves nothing; 210 left moves one back.
    tap(800 - 90, 420);
    EXPECT_EQ(selector->currentIndex(), 1);
    tap(800 - 210, 420);
    EXPECT_EQ(selector->currentIndex(), 0);
    frames(60);

    // A drag to the left pulls the next character through the middle.
    touch(0, 1000, 420);
    for (int x = 970; x >= 760; x -= 30) {
        touch(1, static_cast<float>(x), 420);
        frames(1);
    }
    EXPECT_TRUE(selector->isDragging());
    touch(2, 760, 420);
    frames(90);
    EXPECT_FALSE(selector->isDragging());
    EXPECT_EQ(selector->currentIndex(), 1);
    EXPECT_NEAR(selector->smoothedOffset(), -200.0f, 5.0f) << "the fling settles on the last character";

    // "Spread" 0: a tap moves nothing.
    const std::shared_ptr<KXModelObjectCharacterSelector> model = selector->model();
    setAttribute(model, "Spread", "0");
    tap(800 - 240, 420);
    EXPECT_EQ(selector->currentIndex(), 1);
    setAttribute(model, "Spread", "200");

    // The unlock button under the middle buys the current character.
    setWallet(10);
    tap(800, 310);
    EXPECT_TRUE(KXPSettingsController::shared()->isCharacterUnlocked(1));
    EXPECT_EQ(KXPSettingsController::shared()->selectedCharacter(), 1);
    EXPECT_EQ(KXPScoreStore::global().coins.total, 0);
    frames(2);
    EXPECT_FALSE(selector->unlockButton()->isVisible());

    // A web link the service refuses is logged and the unlock completes 10 updates later.
    KXPSettingsController::shared()->reset(false);
    frames(1);
    EXPECT_EQ(selector->currentIndex(), 0) << "the selector follows the progress's selection";
    const auto green = kxtest::named<KXModelAssetCharacter>("Runner Green");
    ASSERT_NE(green, nullptr);
    setAttribute(green, "Purchase Method", "kWebLink");
    setAttribute(green, "Web Link", "file:///etc/passwd");
    selector->setCurrentIndex(1);
    kxtest::StdoutCapture log;
    selector->unlock(1);
    EXPECT_TRUE(selector->isUnlockPending());
    frames(9);
    EXPECT_FALSE(KXPSettingsController::shared()->isCharacterUnlocked(1));
    frames(1);
    EXPECT_NE(log.finish().find("open url refused: file:///etc/passwd"), std::string::npos);
    EXPECT_TRUE(launcher->opened.empty());
    EXPECT_TRUE(KXPSettingsController::shared()->isCharacterUnlocked(1));
    EXPECT_EQ(KXPSettingsController::shared()->selectedCharacter(), 1);
}

TEST_F(UnlocksTest, CharacterIndexesPastTheEndAndAGameWithoutCharacters)
{
    // A stored selection past the last character is clamped for the strip.
    KXPSettingsController::shared()->setSelectedCharacter(7);
    ASSERT_NO_FATAL_FAILURE(toShop());
    auto* selector = dynamic_cast<KXPObjectCharacterSelector*>(runningUi()->findCharacterSelector());
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->currentIndex(), 1);
    frames(10);
    selector->unlock(7);
    selector->showCharacter(-1);
    frames(2);
    const std::shared_ptr<KXModelObjectCharacterSelector> model = selector->model();

    // Without characters: no strip, and the unlock button builds nothing and stays harmless.
    director->replaceScene(sg::SGScene::create());
    switchFrame();
    for (const auto& character : KXModelController::shared()->getModels<KXModelAssetCharacter>()) {
        KXModelController::shared()->removeModel(character);
    }
    EXPECT_EQ(KXPObjectCharacterSelector::create(model), nullptr);
    KXPScreenUi* shop = KXPScreenUi::create();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->findCharacterSelector(), nullptr);
    auto* green = dynamic_cast<KXPObjectButtonUnlockCharacter*>(buttonNamed(shop, "Unlock Green"));
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->image(), nullptr);
    const int selected = KXPSettingsController::shared()->selectedCharacter();
    green->update(kxtest::kStep);
    green->activate();
    EXPECT_EQ(KXPSettingsController::shared()->selectedCharacter(), selected) << "no character to select";
}

TEST_F(UnlocksTest, LinkButtonsOpenOnlyWebLinksThroughTheService)
{
    ASSERT_NO_FATAL_FAILURE(toMenu());
    KXPScreenUi* menu = runningUi();
    tap(kWidth - 80.0f, 560.0f);
    EXPECT_EQ(launcher->opened, std::vector<std::string>({"https://example.org/"}));

    // The sample's page id is not all digits: no app link, its web page instead, and a log line.
    kxtest::StdoutCapture page;
    tap(kWidth - 170.0f, 560.0f);
    EXPECT_NE(page.finish().find("Facebook page id refused: sample.runner"), std::string::npos);
    EXPECT_EQ(launcher->opened.back(), "https://example.org/page");

    // An all-digit id makes the app link.
    KXPObjectButton* social = buttonNamed(menu, "Page");
    ASSERT_NE(social, nullptr);
    setAttribute(social->model(), "Facebook ID", "12345");
    tap(kWidth - 170.0f, 560.0f);
    EXPECT_EQ(launcher->opened.back(), "https://www.facebook.com/12345");

    // Anything but an http or https link is refused and logged; the launcher never sees it.
    KXPObjectButton* website = buttonNamed(menu, "Website");
    ASSERT_NE(website, nullptr);
    const std::size_t before = launcher->opened.size();
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "--help https://example.org/",
                            "ftp://example.org/", "https://example.org/a b"}) {
        setAttribute(website->model(), "URL", url);
        kxtest::StdoutCapture refused;
        tap(kWidth - 80.0f, 560.0f);
        EXPECT_NE(refused.finish().find("open url refused"), std::string::npos) << url;
    }
    EXPECT_EQ(launcher->opened.size(), before);
    auto* address = dynamic_cast<KXAttributeString*>(website->model()->attribute("URL"));
    ASSERT_NE(address, nullptr);
    address->setValue("", true);
    kxtest::StdoutCapture empty;
    tap(kWidth - 80.0f, 560.0f);
    EXPECT_NE(empty.finish().find("Button URL is empty"), std::string::npos);
    EXPECT_EQ(keyOf(runningUi()), "Menu") << "link buttons never navigate";
}

} // namespace

// A world that lists its sections in another order than the store: the unlocker's "kUnlockNext" opens
// the lock of the section that an open "kNextSceneDestination" lock leads to.
TEST(UnlockNext, UnlockerAndLockButtonAgreeWhenTheWorldOrdersItsSectionsOtherwise)
{
    KXModelController* store = KXModelController::shared();
    store->clear();
    KXLockStates::clear();
    KXPScreensController* screens = KXPScreensController::shared();
    screens->reset();
    const auto first = store->createModel<KXModelLevelSection>("First");
    const auto second = store->createModel<KXModelLevelSection>("Second");
    const auto third = store->createModel<KXModelLevelSection>("Third");
    const auto elsewhere = store->createModel<KXModelLevelSection>("Elsewhere");
    const auto world = store->createModel<KXModelScreenScene>("World");
    for (const auto& section : {first, third, second}) {
        world->addChild(section, true);
    }
    store->createModel<KXModelScreenScene>("Other World")->addChild(elsewhere, true);
    ASSERT_EQ(world->levelSections().size(), 3u);
    ASSERT_EQ(world->levelSections()[1], third) << "the world's own order differs from the store's";

    for (const auto& section : {first, second, third, elsewhere}) {
        const auto lock = store->createModel<KXModelObjectLockButton>("Door " + section->name());
        setAttribute(lock, "Destination", "kSceneDestination");
        setAttribute(lock, "Scene", std::to_string(section->id()));
    }
    const auto unlocker = store->createModel<KXModelObjectUnlocker>("Opener");
    setAttribute(unlocker, "Unlock Type", "kButtonUnlock");
    setAttribute(unlocker, "Object", "kUnlockNext");

    // The interface values answer the screens controller's start section, as the start-up installs them.
    struct ControllerStart : NoValues {
        std::uint32_t startSectionId() const override
        {
            return static_cast<std::uint32_t>(KXPScreensController::shared()->startSectionId());
        }
    } values;
    KXPInterfaceValues::setShared(&values);
    screens->setStartSectionId(static_cast<int>(first->id()));
    const int next = screens->nextSectionId(screens->startSectionId());
    EXPECT_EQ(next, static_cast<int>(second->id())) << "where an open next-section lock leads";

    KXPRuntimeUnlockServices services;
    EXPECT_EQ(services.startSectionId(), first->id());
    EXPECT_EQ(services.nextSectionId(first->id()), second->id());
    unlocker->unlockLockButtons(services);
    EXPECT_FALSE(KXLockStates::state("Door Second"));
    for (const char* name : {"Door First", "Door Third", "Door Elsewhere"}) {
        EXPECT_TRUE(KXLockStates::state(name)) << name;
    }

    // After the last section of the world in store order nothing follows, whatever the world's list.
    EXPECT_EQ(services.nextSectionId(third->id()), 0u);
    KXPInterfaceValues::setShared(nullptr);
    screens->reset();
    KXLockStates::clear();
    store->clear();
}
