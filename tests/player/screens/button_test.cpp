/*
 * Tests the screen buttons built by KXPObjectButton::createButton from button models: which
 * showings build one, how it looks, and what it does on touch, emulated touch, sound, hold,
 * auto-hide and keyboard key. A typical test fills a model with buttonModel, creates the button
 * with or without a TestScreen around it, drives it directly or through advance and touch, then
 * compares a log with the expected events. Tests that use a screen register the screen model and
 * its Key before constructing TestScreen, which finds the model by that key. The model store, the
 * input controller and the sprite frame cache are shared between tests, so the fixture clears
 * them.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "audio/sound/KXSound.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeKey.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXModelObjectButtonCharacterUnlock.h"
#include "description/models/objects/KXModelObjectButtonControl.h"
#include "description/models/objects/KXModelObjectButtonFacebook.h"
#include "description/models/objects/KXModelObjectButtonPowerup.h"
#include "description/models/objects/KXModelObjectButtonPurchase.h"
#include "description/models/objects/KXModelObjectButtonSoundControl.h"
#include "description/models/objects/KXModelObjectButtonSwitch.h"
#include "description/models/objects/KXModelObjectButtonUrl.h"
#include "description/models/objects/KXModelObjectLockButton.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGPoolManager.h"
#include "engine/base/SGSet.h"
#include "engine/input/SGTouch.h"
#include "engine/input/SGTouchDispatcher.h"
#include "engine/menus/SGMenu.h"
#include "engine/scheduling/SGScheduler.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteFrame.h"
#include "player/objects/KXObjectModelHolder.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPTransitionState.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPObjectButton.h"
#include "tests/engine/SpriteGLTestContext.h"
#include "tests/player/objects/ObjectModels.h"

using objects_test::set;
using objects_test::setText;

namespace {

// A screen built from a registered screen model that records what its buttons start. Entering the
// stage only starts its timers (no ads, no music).
class TestScreen : public KXPScreen {
public:
    // The key must already belong to a screen model in KXModelController, with its buttons added
    // as children, because the screen is built from that model here and not later.
    explicit TestScreen(const std::string& key)
    {
        initWithModel(key, true);
        init();
    }
    void onEnter() override { sg::SGLayer::onEnter(); }
    // Replaces the real start of a button's action with a record, so a test can see when the
    // screen lets an action through and for which model, without anything being launched.
    void startFromButton(const std::shared_ptr<KXModelObjectButton>& model) override { started.push_back(model); }

    std::vector<std::shared_ptr<KXModelObjectButton>> started;
};

// Counts the callbacks a button gives it.
class Recorder : public sg::SGObject {
public:
    // The three callbacks share one signature so that each can be passed through SG_MENU_SELECTOR,
    // and they differ only in the word they log.
    void pressed(sg::SGObject* sender) { note("press", sender); }
    void released(sg::SGObject* sender) { note("release", sender); }
    void activated(sg::SGObject* sender) { note("activate", sender); }
    void note(const char* what, sg::SGObject* sender)
    {
        // Both lists grow together, so log[i] and senders[i] describe the same callback. The
        // sender is kept as a plain pointer without a reference, so it is good for comparing
        // identity but not for use after the button is gone.
        log.push_back(what);
        senders.push_back(sender);
    }
    std::vector<std::string> log;
    std::vector<sg::SGObject*> senders;
};

class ButtonTest : public kxtest::SpriteGLTestContext {
protected:
    void SetUp() override
    {
        // The model store is a process-wide singleton, so models left over from an earlier test
        // could otherwise be found by the same key.
        KXModelController::shared()->clear();
        kxtest::SpriteGLTestContext::SetUp();
    }
    void TearDown() override
    {
        // Drops the reference that touch() took with new for each touch it created. The map lives
        // as long as the fixture, so one touch object serves a whole test.
        for (auto& entry : touches) {
            entry.second->release();
        }
        // The current input controller and the cached sprite frames are global too. Purging them
        // keeps one test's subscriptions and images from reaching the next.
        KXPInputController::purge();
        sg::SGSpriteFrameCache::purgeSharedSpriteFrameCache();
        KXModelController::shared()->clear();
    }

    // Gives a model neutral settings, so that a test only states what it is about. Interval 0
    // builds the button at each showing, and key -1 registers no keyboard key. T may be any button
    // model that offers these attributes.
    template <class T>
    static std::shared_ptr<T> buttonModel(const std::string& action = "kPlay")
    {
        auto model = T::create();
        // Powerup and purchase models call their "Action" otherwise.
        if (model->attribute("Action")) {
            setText(*model, "Action", action);
        }
        set<KXAttributeFloat>(*model, "Interval", 0.0f);
        set<KXAttributeKey>(*model, "Keyboard Key", -1);
        set<KXAttributeBool>(*model, "Stick To Edge", false);
        return model;
    }

    // Runs the engine's timers and actions for that long, in frames of 1/60 s.
    void advance(float seconds)
    {
        // The tolerance stops the loop once only rounding residue is left, which would otherwise
        // cost an extra tiny frame. For example, advance(0.04f) runs two full frames of about
        // 0.0167 s and a last one of about 0.0067 s.
        while (seconds > 1e-6f) {
            const float step = seconds < 1.0f / 60.0f ? seconds : 1.0f / 60.0f;
            director->getScheduler()->update(step);
            seconds -= step;
        }
    }

    // A touch at a view point (origin top left) handed to the director's touch dispatcher.
    enum Phase { kBegan, kEnded };
    void touch(Phase phase, float x, float y)
    {
        // The map yields a null pointer for a new key, so the first call creates the touch and
        // later calls reuse it. The end of a touch thus carries the same object as its beginning,
        // which lets the dispatcher pair the two.
        sg::SGTouch*& t = touches[0];
        if (!t) {
            t = new sg::SGTouch();
        }
        t->setTouchInfo(0, x, y);
        auto* touchSet = new sg::SGSet();
        touchSet->addObject(t);
        sg::SGTouchDispatcher* dispatcher = director->getTouchDispatcher();
        if (phase == kBegan) {
            dispatcher->touchesBegan(touchSet, nullptr);
        } else {
            dispatcher->touchesEnded(touchSet, nullptr);
        }
        // Balances the new above. The touch itself survives, since the fixture still holds its own
        // reference in the map.
        touchSet->release();
    }

    std::map<int, sg::SGTouch*> touches;
};

// Each model class goes through the same factory and must give the same plain button type, so
// kinds differ by model and not by button subclass.
TEST_F(ButtonTest, FactoryMakesPlainButtonsOfEveryKindWithTheStandardImages)
{
    const std::vector<std::shared_ptr<KXModelObjectButton>> models = {
        buttonModel<KXModelObjectButton>(),          buttonModel<KXModelObjectButtonControl>(),
        buttonModel<KXModelObjectButtonSoundControl>(), buttonModel<KXModelObjectButtonPowerup>(),
        buttonModel<KXModelObjectButtonPurchase>(),  buttonModel<KXModelObjectButtonUrl>(),
        buttonModel<KXModelObjectButtonFacebook>(),  buttonModel<KXModelObjectButtonSwitch>(),
        buttonModel<KXModelObjectLockButton>(),      buttonModel<KXModelObjectButtonCharacterUnlock>(),
    };
    auto image = objects_test::colourContainer(20, 10, {{255, 0, 0, 255}});
    for (const auto& model : models) {
        model->setImage(image);
        set<KXAttributePoint>(*model, "Position", sg::SGPoint(30.0f, 12.0f));
        set<KXAttributeFloat>(*model, "Rotation", 15.0f);
        set<KXAttributePoint>(*model, "Scale", sg::SGPoint(2.0f, 0.5f));
        set<KXAttributeFloat>(*model, "Autohide", 4.0f);
        KXPObjectButton* button = KXPObjectButton::createButton(model, nullptr);
        ASSERT_NE(button, nullptr) << model->className();
        // typeid on the dereferenced pointer compares the dynamic type, so a derived button class
        // would fail here even though the pointer type matches.
        EXPECT_EQ(typeid(*button), typeid(KXPObjectButton)) << model->className();
        EXPECT_EQ(button->model(), model);
        EXPECT_EQ(KXObjectModelHolder::modelOf(button), model) << "the holder carries the model";
        EXPECT_TRUE(button->getPosition().equals(sg::SGPoint(30.0f, 12.0f)));
        EXPECT_FLOAT_EQ(button->getRotation(), 15.0f);
        EXPECT_FLOAT_EQ(button->getScaleX(), 2.0f);
        EXPECT_FLOAT_EQ(button->getScaleY(), 0.5f);
        EXPECT_FLOAT_EQ(button->autoHideTime(), 4.0f);
        EXPECT_EQ(button->target(), nullptr) << "the screen binds the target";
        auto* normal = dynamic_cast<sg::SGSprite*>(button->getNormalImage());
        auto* selected = dynamic_cast<sg::SGSprite*>(button->getSelectedImage());
        auto* disabled = dynamic_cast<sg::SGSprite*>(button->getDisabledImage());
        // Stops before the texture and colour checks, which dereference all three sprites.
        ASSERT_TRUE(normal && selected && disabled);
        sg::SGTexture2D* texture = image->getSpriteFrame(0)->getTexture();
        EXPECT_EQ(normal->getTexture(), texture);
        EXPECT_EQ(selected->getTexture(), texture);
        EXPECT_EQ(disabled->getTexture(), texture);
        // With no image of their own, the selected and disabled looks reuse the normal texture and
        // are only darkened: the red channel goes from 255 to 128 when selected and to 60 when
        // disabled.
        EXPECT_EQ(selected->getColor().r, 128);
        EXPECT_EQ(disabled->getColor().r, 60);
        EXPECT_EQ(normal->getColor().r, 255);
    }
}

TEST_F(ButtonTest, ImageSelectedAndMissingImage)
{
    auto withSelected = buttonModel<KXModelObjectButton>();
    withSelected->setImage(objects_test::colourContainer(20, 10, {{255, 0, 0, 255}}));
    auto pressed = objects_test::colourContainer(8, 8, {{0, 255, 0, 255}});
    // A model with its own selected image must show that image as it is. The different size and
    // colour make it a separate texture from the normal one, and the untouched 255 shows that the
    // darkening applies only to the fallback.
    dynamic_cast<KXAttributeSprite*>(withSelected->attribute("Image Selected"))->setSpriteContainer(pressed, true);
    KXPObjectButton* button = KXPObjectButton::createButton(withSelected, nullptr);
    auto* selected = dynamic_cast<sg::SGSprite*>(button->getSelectedImage());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->getTexture(), pressed->getSpriteFrame(0)->getTexture());
    EXPECT_NE(selected->getTexture(), button->getNormalImage() ? dynamic_cast<sg::SGSprite*>(button->getNormalImage())->getTexture() : nullptr);
    EXPECT_EQ(selected->getColor().r, 255) << "not tinted";

    // Without any image the button still gets a normal node of 100 x 100, so it can be touched,
    // but no selected or disabled node. Code that reads those two has to allow for null.
    KXPObjectButton* bare = KXPObjectButton::createButton(buttonModel<KXModelObjectButton>(), nullptr);
    ASSERT_NE(bare->getNormalImage(), nullptr);
    EXPECT_TRUE(bare->getNormalImage()->getContentSize().equals(sg::SGSize(100.0f, 100.0f)));
    EXPECT_EQ(bare->getSelectedImage(), nullptr);
    EXPECT_EQ(bare->getDisabledImage(), nullptr);
    EXPECT_TRUE(bare->getContentSize().equals(sg::SGSize(100.0f, 100.0f))) << "the hit area";
}

// createButton counts as one showing of the model, and a null result means the button sits this
// showing out. The count lives in the model, so the three models advance independently.
TEST_F(ButtonTest, IntervalRuleBuildsSomeShowingsAndHidesAfterUse)
{
    auto every = buttonModel<KXModelObjectButton>();
    auto third = buttonModel<KXModelObjectButton>();
    set<KXAttributeFloat>(*third, "Interval", 3.0f);
    auto never = buttonModel<KXModelObjectButton>();
    set<KXAttributeFloat>(*never, "Interval", 0.5f);
    for (const auto& model : {every, third, never}) {
        // Puts each count at its starting point, so that the showing numbers below are exact.
        model->resetInterval();
    }
    std::vector<int> built;
    for (int showing = 1; showing <= 8; ++showing) {
        EXPECT_NE(KXPObjectButton::createButton(every, nullptr), nullptr) << showing;
        EXPECT_EQ(KXPObjectButton::createButton(never, nullptr), nullptr) << showing;
        // Called exactly once per round, because each call moves the count on, whether or not it
        // returns a button. With Interval 3 the button appears at showings 2, 5 and 8, so the
        // first one comes after a single miss and then every third.
        if (KXPObjectButton::createButton(third, nullptr)) {
            built.push_back(showing);
        }
    }
    EXPECT_EQ(built, (std::vector<int>{2, 5, 8}));

    // This is one more showing of the same model. After 8 the next hit would be 11, so the ninth
    // must give null.
    KXPObjectButton* used = KXPObjectButton::createButton(third, nullptr);
    ASSERT_EQ(used, nullptr) << "9th showing";
    KXPObjectButton* plain = KXPObjectButton::createButton(every, nullptr);
    plain->activate();
    EXPECT_TRUE(plain->isVisible()) << "Interval 0 stays";
    third->resetInterval();
    KXPObjectButton* once = nullptr;
    // Repeats showings until the rule lets one through. After a reset that takes two calls, as the
    // first hit above came at showing 2.
    while (!once) {
        once = KXPObjectButton::createButton(third, nullptr);
    }
    // Using a button with a real interval hides it and marks the model as used, whereas the
    // Interval 0 button above stays visible after the same call.
    once->activate();
    EXPECT_FALSE(once->isVisible());
    EXPECT_TRUE(third->intervalUsed());
}

TEST_F(ButtonTest, EachButtonSitsAloneInALayerWhoseTouchPriorityIsMinusItsZDepth)
{
    auto high = buttonModel<KXModelObjectButton>("kPlay");
    set<KXAttributeInt>(*high, "Z Depth", 5);
    auto low = buttonModel<KXModelObjectButton>("kPlay");
    set<KXAttributeInt>(*low, "Z Depth", 2);
    // The trailing space is deliberate: it makes a different action name, so findButtons("kPlay")
    // must return two buttons and not three.
    auto other = buttonModel<KXModelObjectButton>("kPlay ");
    set<KXAttributeBool>(*other, "Block Touch", false);
    auto screenModel = KXModelController::shared()->createModel<KXModelScreen>();
    setText(*screenModel, "Key", "ButtonScreen");
    // All three share one position, so a touch there hits each of them and only priority can
    // decide. The order of adding is high, other, low, so the order found later must come from Z
    // Depth and not from insertion.
    for (const auto& model : {high, other, low}) {
        set<KXAttributePoint>(*model, "Position", sg::SGPoint(32.0f, 24.0f));
        screenModel->addChild(model, true);
    }
    auto* screen = new TestScreen("ButtonScreen");

    KXPObjectButton* highButton = screen->findButton("kPlay");
    std::vector<KXPObjectButton*> plays = screen->findButtons("kPlay");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0]->model(), low) << "layers are built lowest first";
    EXPECT_EQ(plays[1]->model(), high);
    highButton = plays[1];
    EXPECT_EQ(screen->findButton("kplay"), nullptr) << "exact text";
    ASSERT_NE(screen->findButton("kPlay "), nullptr);
    for (KXPObjectButton* button : {plays[0], plays[1], screen->findButton("kPlay ")}) {
        auto* layer = dynamic_cast<sg::SGMenu*>(button->getParent());
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getTag(), KXPScreen::kButtonLayerTag);
        EXPECT_EQ(layer->getChildrenCount(), 1u) << "alone in its layer";
        // A lower number is served first. Depth 5 gives priority -5 and depth 2 gives -2, so the
        // button drawn on top also gets the touch first.
        EXPECT_EQ(layer->getTouchPriority(), -button->model()->zDepth());
        EXPECT_EQ(layer->getZOrder(), button->model()->zDepth());
    }

    auto* recorder = new Recorder();
    // Binds by action name, so both kPlay buttons now call the recorder. A single logged
    // activation therefore shows that the upper button kept the touch from the lower one.
    screen->bindButtonAction("kPlay", recorder, SG_MENU_SELECTOR(Recorder::activated));
    screen->nodeContainer()->onEnter();
    touch(kBegan, 32.0f, 24.0f);
    touch(kEnded, 32.0f, 24.0f);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"activate"}));
    EXPECT_EQ(recorder->senders, (std::vector<sg::SGObject*>{highButton})) << "the higher Z Depth takes the touch";
    // Leaves the stage before the screen is released, and the recorder goes last because the
    // buttons still name it as their callback target until the screen is gone.
    screen->nodeContainer()->onExit();
    screen->release();
    recorder->release();
}

// Activating a button on a screen with close frames starts the closing first, and startFromButton
// runs only when that is over. Without close frames it runs straight away.
TEST_F(ButtonTest, ActivationWaitsForTheScreensCloseAnimation)
{
    auto play = buttonModel<KXModelObjectButton>("kPlay");
    auto back = buttonModel<KXModelObjectButton>("kBack");
    auto screenModel = KXModelController::shared()->createModel<KXModelScreen>();
    setText(*screenModel, "Key", "SlowScreen");
    set<KXAttributeInt>(*screenModel, "Close Animation Frames", 15);
    screenModel->addChild(play, true);
    screenModel->addChild(back, true);
    auto* screen = new TestScreen("SlowScreen");
    screen->onEnter();
    KXPObjectButton* first = screen->findButton("kPlay");
    KXPObjectButton* second = screen->findButton("kBack");
    ASSERT_TRUE(first && second);

    first->activate();
    EXPECT_TRUE(screen->started.empty()) << "the button activates at once, the screen waits";
    EXPECT_EQ(screen->transitionState(), KXPTransitionStateClose);
    // The steps bracket the moment of the start: 0.3 + 0.15 = 0.45 s is still too early, and
    // another 0.1 s, making 0.55 s, is enough.
    advance(0.3f);
    // Pressed while the screen is already closing on behalf of the first button. It must neither
    // replace nor follow that action, which the single entry below confirms.
    second->activate();
    advance(0.15f);
    EXPECT_TRUE(screen->started.empty()) << "0.45 s";
    advance(0.1f);
    ASSERT_EQ(screen->started.size(), 1u) << "0.55 s: the timer starts counting at the next frame";
    EXPECT_EQ(screen->started[0], play) << "the closing screen refused the second button";
    advance(1.0f);
    EXPECT_EQ(screen->started.size(), 1u) << "runs once";
    screen->onExit();
    screen->release();

    auto quickModel = KXModelController::shared()->createModel<KXModelScreen>();
    setText(*quickModel, "Key", "QuickScreen");
    auto go = buttonModel<KXModelObjectButton>("kGo");
    quickModel->addChild(go, true);
    auto* quick = new TestScreen("QuickScreen");
    quick->onEnter();
    // Sets the idle state by hand, so that the check after the two activations can show that they
    // left it unchanged.
    quick->setTransitionState(KXPTransitionStateIdle);
    quick->findButton("kGo")->activate();
    quick->findButton("kGo")->activate();
    EXPECT_EQ(quick->started.size(), 2u) << "no close frames: at once, and the screen stays open";
    EXPECT_EQ(quick->transitionState(), KXPTransitionStateIdle);
    quick->onExit();
    quick->release();
}

// Two clocks are at work: button->update counts the auto-hide time and applies the opacity curve,
// while advance runs the scheduler that carries the fade. The test moves them separately to tell
// their effects apart.
TEST_F(ButtonTest, AutoHideFadesOutAndStopsTheOpacityCurve)
{
    auto model = buttonModel<KXModelObjectButton>();
    model->setImage(objects_test::colourContainer(20, 10, {{255, 0, 0, 255}}));
    set<KXAttributeFloat>(*model, "Autohide", 4.0f);
    set<KXAttributeFloat>(*model, "Opacity", 0.5f);
    KXPObjectButton* button = KXPObjectButton::createButton(model, nullptr);
    button->onEnter();
    auto* normal = dynamic_cast<sg::SGSprite*>(button->getNormalImage());
    button->update(3.9f);
    EXPECT_FALSE(button->isAutoHidden());
    EXPECT_EQ(normal->getOpacity(), 127) << "0.5 x 255, truncated";
    // Brings the total to 3.9 + 0.1 = 4.0 s, the Autohide value, and the hidden flag is set at
    // once although the fade has yet to run.
    button->update(0.1f);
    EXPECT_TRUE(button->isAutoHidden());
    // One second in, the opacity is strictly between the ends, and at 2.1 s it has reached 0.
    advance(1.0f);
    const int halfway = normal->getOpacity();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 255);
    advance(1.1f);
    EXPECT_EQ(normal->getOpacity(), 0);
    // The model still says Opacity 0.5, so if the curve were applied again the sprite would return
    // to 127 and the hidden button would reappear.
    button->update(0.1f);
    EXPECT_EQ(normal->getOpacity(), 0) << "the opacity curve no longer applies";
    button->onExit();
}

// The Touch Emulation attribute acts as a finger: update compares it with the previous frame and
// reacts to the change, with 0.5 counting as pressed and 0.4 as released.
TEST_F(ButtonTest, TouchEmulationPressesReleasesAndActivatesOnce)
{
    auto model = buttonModel<KXModelObjectButton>();
    KXPObjectButton* button = KXPObjectButton::createButton(model, nullptr);
    auto* recorder = new Recorder();
    button->setPressReleaseCallbacks(recorder, SG_MENU_SELECTOR(Recorder::pressed), SG_MENU_SELECTOR(Recorder::released));

    button->update(0.1f);
    set<KXAttributeFloat>(*model, "Touch Emulation", 0.5f);
    button->update(0.1f);
    // A second update at the same value must not press again, so the log below holds one press and
    // one release for two updates each.
    button->update(0.1f);
    EXPECT_TRUE(button->isSelected());
    set<KXAttributeFloat>(*model, "Touch Emulation", 0.4f);
    button->update(0.1f);
    button->update(0.1f);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"press", "release"}));
    EXPECT_FALSE(button->isSelected());

    // The emulated release also activates: with an activation callback it is called once.
    button->setTarget(recorder, SG_MENU_SELECTOR(Recorder::activated));
    set<KXAttributeFloat>(*model, "Touch Emulation", 1.0f);
    button->update(0.1f);
    set<KXAttributeFloat>(*model, "Touch Emulation", 0.0f);
    button->update(0.1f);
    // Only "activate" is new, with no second press or release: setting the activation target took
    // the place of the press and release callbacks. That is why they are set again before the next
    // part.
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"press", "release", "activate"}));

    // Disabled: the emulated press does nothing.
    button->setPressReleaseCallbacks(recorder, SG_MENU_SELECTOR(Recorder::pressed), SG_MENU_SELECTOR(Recorder::released));
    button->setEnabled(false);
    set<KXAttributeFloat>(*model, "Touch Emulation", 1.0f);
    button->update(0.1f);
    set<KXAttributeFloat>(*model, "Touch Emulation", 0.0f);
    button->update(0.1f);
    // Direct calls are refused in the same way as emulated ones while the button is disabled, so
    // the log stays at its three entries.
    button->selected();
    button->unselected();
    EXPECT_EQ(recorder->log.size(), 3u);
    recorder->release();
}

TEST_F(ButtonTest, SoundsPlayOnTheInterfaceChannelOnlyWhenEnabled)
{
    auto model = buttonModel<KXModelObjectButton>();
    auto click = KXModelSound::create();
    auto release = KXModelSound::create();
    set<KXAttributeSound>(*model, "Click Sound", click);
    set<KXAttributeSound>(*model, "Release Sound", release);
    KXPObjectButton* button = KXPObjectButton::createButton(model, nullptr);

    // The sounds made since the given count, as (model, channel) pairs.
    auto madeSince = [](std::size_t count) {
        std::vector<std::pair<std::shared_ptr<KXModelSound>, int>> made;
        const std::vector<KXSound*> sounds = KXSound::liveSounds();
        // Relies on new sounds being added at the end of the live list, so the entries from the
        // old count onwards are those made since. The count must be read just before the calls
        // under test.
        for (std::size_t i = count; i < sounds.size(); ++i) {
            EXPECT_TRUE(sounds[i]->deleteWhenFinished);
            made.emplace_back(sounds[i]->model(), sounds[i]->channel());
        }
        return made;
    };
    button->setEnabled(false);
    std::size_t before = KXSound::liveSounds().size();
    button->selected();
    button->unselected();
    button->activate();
    EXPECT_TRUE(madeSince(before).empty());

    button->setEnabled(true);
    before = KXSound::liveSounds().size();
    button->selected();
    button->unselected();
    button->activate();
    // The press makes the click sound and the release makes the release sound, in that order and
    // on channel 0. The activation adds none of its own, so three calls give two entries.
    const std::vector<std::pair<std::shared_ptr<KXModelSound>, int>> expected = {{click, 0}, {release, 0}};
    EXPECT_EQ(madeSince(before), expected);
}

// A hold (the screen's controls taken) makes the button act and look disabled whatever its own
// state; what the game sets meanwhile is its own state, which the end of the hold shows.
TEST_F(ButtonTest, AHeldButtonActsDisabledAndEndsInTheStateTheGameLeft)
{
    enum class During { Nothing, Enabled, Disabled };
    // The state after the hold is the one set during it, or the one from before if nothing was
    // set. For example, {true, Disabled, false} starts enabled, is disabled while held, and comes
    // back disabled.
    const struct {
        bool before;
        During during;
        bool after;
    } cases[] = {{true, During::Nothing, true},  {false, During::Nothing, false}, {true, During::Disabled, false},
                 {false, During::Enabled, true}, {true, During::Enabled, true},   {false, During::Disabled, false}};
    auto* recorder = new Recorder();
    auto model = buttonModel<KXModelObjectButton>();
    // Needed for the checks of the disabled look, since a model without an image yields no
    // disabled node.
    model->setImage(objects_test::colourContainer(20, 10, {{255, 0, 0, 255}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.before << " before the hold, set "
                                        << static_cast<int>(c.during) << " during it");
        // A fresh button for each row keeps the hold and enabled state of one case out of the
        // next, while the model and the recorder are shared.
        KXPObjectButton* button = KXPObjectButton::createButton(model, nullptr);
        ASSERT_NE(button->getDisabledImage(), nullptr);
        button->setTarget(recorder, SG_MENU_SELECTOR(Recorder::activated));
        button->setEnabled(c.before);
        button->setHeld(true);
        EXPECT_TRUE(button->isHeld());
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->isOwnEnabled(), c.before);
        EXPECT_TRUE(button->getDisabledImage()->isVisible());
        if (c.during != During::Nothing) {
            // Changes only the button's own state. The checks that follow expect isOwnEnabled to
            // follow it at once, while isEnabled stays false for as long as the hold lasts.
            button->setEnabled(c.during == During::Enabled);
        }
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->isOwnEnabled(), c.after);
        button->activate();
        // The log is shared by all rows and activate is called only during a hold, so it must stay
        // empty through the whole loop.
        EXPECT_TRUE(recorder->log.empty()) << "a held button never acts";
        button->setHeld(false);
        EXPECT_EQ(button->isEnabled(), c.after);
        EXPECT_EQ(button->isOwnEnabled(), c.after);
        EXPECT_EQ(button->getDisabledImage()->isVisible(), !c.after);
    }
    recorder->release();
}

TEST_F(ButtonTest, ControlButtonSendsItsCodesToTheCurrentInputController)
{
    auto model = buttonModel<KXModelObjectButtonControl>("kInputControllerActionButton");
    // Both models carry the same action, so only their ids can tell the senders apart.
    auto otherModel = buttonModel<KXModelObjectButtonControl>("kInputControllerActionButton");
    KXPObjectButton* button = KXPObjectButton::createButton(model, nullptr);
    // Keeps the button alive for the whole test, and is matched by the release at the end.
    button->retain();
    auto* controller = new KXPInputController();
    button->setPressReleaseCallbacks(controller, SG_MENU_SELECTOR(KXPInputController::buttonActionPressed),
                                     SG_MENU_SELECTOR(KXPInputController::buttonActionReleased));

    std::vector<std::string> heard;
    // The address of heard identifies the subscriber, and the callback writes to it by reference,
    // so the list has to outlive the subscriptions.
    auto listen = [&heard](KXPInputController* to, int code, int filter, const std::string& name) {
        to->subscribe(code, static_cast<const void*>(&heard),
                      [&heard, name](sg::SGObject*) { heard.push_back(name); }, filter);
    };
    // A filter equal to a model id lets through only events from that model's button, while filter
    // 0 lets through any sender. The subscription for the other model must therefore stay silent.
    listen(controller, KXPInputActionPressed, static_cast<int>(model->id()), "pressed: mine");
    listen(controller, KXPInputActionPressed, static_cast<int>(otherModel->id()), "pressed: other");
    listen(controller, KXPInputActionReleased, 0, "released: any");

    button->selected();
    button->unselected();
    EXPECT_EQ(heard, (std::vector<std::string>{"pressed: mine", "released: any"}))
        << "the filter reads the model behind the sender";

    // A scene's new controller replaces the first, which is then gone: the button follows.
    heard.clear();
    auto* next = new KXPInputController();
    listen(next, KXPInputActionPressed, 0, "pressed: next");
    // The button was bound to this controller and is not bound again, yet its next press reaches
    // the new one, so the press goes to whichever controller is current at that moment. The new
    // one listens only for presses, so the release leaves no entry.
    delete controller;
    button->selected();
    button->unselected();
    EXPECT_EQ(heard, (std::vector<std::string>{"pressed: next"}));

    // With no current controller, pressing and releasing is harmless and must not create one as a
    // side effect.
    KXPInputController::purge();
    button->selected();
    button->unselected();
    EXPECT_EQ(KXPInputController::current(), nullptr) << "no controller is made for a button";
    button->release();
}

TEST_F(ButtonTest, KeyboardKeysAreRegisteredUntilTheButtonGoes)
{
    auto keyed = buttonModel<KXModelObjectButton>();
    set<KXAttributeKey>(*keyed, "Keyboard Key", 7);
    // A pool of its own lets the test decide when the buttons created inside it lose their
    // automatic reference.
    sg::SGPoolManager::sharedPoolManager()->push();
    KXPObjectButton* button = KXPObjectButton::createButton(keyed, nullptr);
    // Carries this button past the pop, after which the test holds its last reference. The second
    // button, with key -1, is not retained and goes with the pool.
    button->retain();
    ASSERT_NE(KXPObjectButton::createButton(buttonModel<KXModelObjectButton>(), nullptr), nullptr);
    sg::SGPoolManager::sharedPoolManager()->pop();
    // Only the keyed button is listed, and -1 means no key and is never registered under that
    // number.
    EXPECT_EQ(KXPInputController::keyButtons(7), (std::vector<KXPObjectButton*>{button}));
    EXPECT_TRUE(KXPInputController::keyButtons(-1).empty());
    // Destroys the button, which must take itself off the key list, since that list holds plain
    // pointers that would otherwise dangle.
    button->release();
    EXPECT_TRUE(KXPInputController::keyButtons(7).empty());
}

} // namespace
