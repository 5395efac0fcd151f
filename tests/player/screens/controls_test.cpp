/*
 * Plays the sample game through the screens controller and checks that the joystick, the swipe
 * area and the accelerometer reach the runner or the input subscribers. ControlsTest brings up the
 * director, the screens and a replaceable swipe clock, and its helpers go from the menu into a
 * world and feed touches through the GL view. SwipeTest replaces the input controller and records
 * the codes it sends, while TiltTest puts a scripted source into the accelerometer dispatcher.
 * Much of this state is shared between tests (clock, interface values, score store, general
 * settings), so the tear-downs put it back before the director goes.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXBaseAttribute.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelObjectAccelerometer.h"
#include "description/models/objects/KXModelObjectManipulator.h"
#include "description/models/objects/KXModelObjectSwipeControl.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGPoolManager.h"
#include "engine/base/SGString.h"
#include "engine/input/AccelerometerDispatcher.h"
#include "engine/input/SGTouch.h"
#include "engine/platform/SGInterfaceOrientation.h"
#include "engine/platform/SGScriptedAccelerometerSource.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXObjectModelHolder.h"
#include "player/objects/KXPInputActionCode.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/progress/KXPScoreStore.h"
#include "player/screens/KXPObjectAccelerometer.h"
#include "player/screens/KXPObjectButtonJoystick.h"
#include "player/screens/KXPObjectSwipeControl.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/ScreensFixture.h"

namespace {

using kxtest::kHeight;
using kxtest::named;

// Sets an attribute through its text form, as the editor's property lists do.
void setForm(KXModel& model, const char* key, const std::string& text)
{
    // A missing attribute ends this helper, not the calling test, because ASSERT_NE just returns
    // from the function it stands in. The test then runs on with the model's old value and is
    // reported as failed.
    KXBaseAttribute* attribute = model.attribute(key);
    ASSERT_NE(attribute, nullptr) << key;
    sg::SGDictionary* form = sg::SGDictionary::create();
    form->setObject(sg::SGString::create(text), "value");
    attribute->initWithDictionary(form);
}

// The swipe clock of the tests, in microseconds.
std::int64_t g_now = 1000000;
// setClock is given a plain function, which cannot capture anything, so the time lives in the
// namespace variable g_now and the strokes move it by hand.
std::int64_t testClock()
{
    return g_now;
}

// The sample game played through the screens controller: frames at 1/60 through the director's
// scheduler, touches through the GL view (y counted up from the bottom here).
class ControlsTest : public kxtest::ScreensFixture {
protected:
    // Calls DirectorFixture's set-up by name and does the remaining steps itself. startScreens
    // comes last, so that the asset classes, interface values, orientation and swipe clock are in
    // place before a screen is built.
    void SetUp() override
    {
        DirectorFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        registerSampleAssetClasses();
        KXPInterfaceValues::setShared(&values);
        KXPScoreStore::clear();
        sg::setCurrentInterfaceOrientation(sg::SGInterfaceOrientation::Portrait);
        KXPObjectSwipeControl::setClock(&testClock);
        startScreens();
    }
    // Stops the screens first, while the clock, the tilt control and the interface values they may
    // use are still there. The shared values pointer must be cleared here because it points at a
    // member of this fixture, which is destroyed after the test.
    void TearDown() override
    {
        stopScreens();
        KXPObjectSwipeControl::setClock(nullptr);
        KXPObjectAccelerometer::purge();
        KXPInterfaceValues::setShared(nullptr);
        KXPScoreStore::clear();
        KXPObjectAsset::resetHooks();
        DirectorFixture::TearDown();
    }

    // Start, menu, then the menu's button at (x, y) into a world; the world's game scene.
    KXPScreenScene* playFromMenu(float x, float y)
    {
        // The connection is opened while a scene is running, and the scene it leads to is run
        // before the tap. The 30 frames on either side of the tap, half a second each, give the
        // menu time to show and the world time to replace it.
        runCurrentScene();
        EXPECT_TRUE(controller->openUiConnection("Load", false));
        runCurrentScene();
        frames(30);
        tap(x, y);
        frames(30);
        return runningWorld();
    }
    KXPScreenScene* playWorld2() { return playFromMenu(kxtest::kWidth - 200.0f, 320.0f); }

    // One finger through the GL view.
    void touch(int kind, float x, float y)
    {
        // The id stays the same for begin, move and end, so that the view takes the three calls as
        // one finger.
        const std::int32_t id = 1;
        const float xs[] = {x};
        // The view counts y downwards, so the height is mirrored: raising y from 200 to 250 lowers
        // the view's y by 50. A kind other than 0 or 1 is sent as a release.
        const float ys[] = {static_cast<float>(kHeight) - y};
        sg::SGEGLView* view = director->getOpenGLView();
        if (kind == 0) {
            view->handleTouchesBegin(1, &id, xs, ys);
        } else if (kind == 1) {
            view->handleTouchesMove(1, &id, xs, ys);
        } else {
            view->handleTouchesEnd(1, &id, xs, ys);
        }
    }
    // Looks a node up by the name of the model it was built from and returns the first match. A
    // null result means the screen has no node for such a model, which the World1 test uses to
    // check that the hidden stick was not built.
    static sg::SGNode* nodeNamed(KXPScreen* screen, const std::string& name)
    {
        for (const KXPScreen::NodeEntry& entry : screen->nodeMap()) {
            if (entry.first->name() == name) {
                return entry.second;
            }
        }
        return nullptr;
    }
    // Gives null both when there is no current input controller and when its character list is
    // empty, so callers assert the result before use.
    static KXPObjectAssetCharacter* firstCharacter()
    {
        KXPInputController* input = KXPInputController::current();
        if (input == nullptr || input->characterList().empty()) {
            return nullptr;
        }
        return input->characterList().front();
    }

    kxtest::NoValues values;
};

// Follows one finger from the GL view through the HUD's stick to the runner's move input, and then
// through frames to its position.
TEST_F(ControlsTest, JoystickOfWorldTwoSteersTheRunnerWhileDraggedAndStopsItOnRelease)
{
    KXPScreenScene* world = playWorld2();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(keyOf(world), "World2");
    KXPScreenUi* hud = KXPScreensController::interfaceChildOf(world);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(keyOf(hud), "HUD2");
    auto* stick = dynamic_cast<KXPObjectButtonJoystick*>(nodeNamed(hud, "Stick 2"));
    ASSERT_NE(stick, nullptr);
    EXPECT_FALSE(stick->isAbsoluteControl());
    EXPECT_FLOAT_EQ(stick->getPosition().x, 200.0f);
    KXPObjectAssetCharacter* hero = firstCharacter();
    ASSERT_NE(hero, nullptr);
    // The start position is read after another half second in the world, so that movement from
    // before the drag does not count towards the 20 points expected below.
    frames(30);
    const float startX = hero->getPosition().x;

    // A drag of 50 to the right of the touch-down point at sensitivity 2: direction (1, 0).
    touch(0, 200, 200);
    // The drag is scaled by sensitivity over 100: 50 * 2 / 100 = 1. The same scale gives the 5 of
    // the next test, from 50 * 10 / 100.
    touch(1, 250, 200);
    EXPECT_NEAR(hero->moveInput().x, 1.0f, 1e-4f);
    EXPECT_NEAR(hero->moveInput().y, 0.0f, 1e-4f);
    frames(30);
    EXPECT_GT(hero->getPosition().x, startX + 20.0f) << "the runner went right";
    // 50 up from the touch-down point: (0, 1).
    touch(1, 200, 250);
    EXPECT_NEAR(hero->moveInput().x, 0.0f, 1e-4f);
    EXPECT_NEAR(hero->moveInput().y, 1.0f, 1e-4f);
    // The release comes at the dragged point, not back at the touch-down point, so the zero input
    // must come from the release itself.
    touch(2, 200, 250);
    EXPECT_FLOAT_EQ(hero->moveInput().x, 0.0f);
    EXPECT_FLOAT_EQ(hero->moveInput().y, 0.0f);

    // A touch outside the stick's 300 x 300 area is not claimed: the runner keeps still.
    touch(0, 600, 450);
    touch(1, 700, 450);
    touch(2, 700, 450);
    EXPECT_FLOAT_EQ(hero->moveInput().x, 0.0f);
}

// Drives joysticks built by hand, with the touch passed straight to their handlers instead of
// through the view. They still steer the runner of World2, which is why a world is played first.
TEST_F(ControlsTest, JoystickTurnsItsDragByItsRotationAndPassesFingerMovesInAbsoluteStyle)
{
    std::shared_ptr<KXModelObjectManipulator> sample = named<KXModelObjectManipulator>("Stick 2");
    ASSERT_NE(sample, nullptr);
    KXPScreenScene* world = playWorld2();
    ASSERT_NE(world, nullptr);
    KXPObjectAssetCharacter* hero = firstCharacter();
    ASSERT_NE(hero, nullptr);

    struct Case {
        const char* rotation;
        const char* style;
        float dx, dy;              // finger movement in view points (y down)
        float wantX, wantY;        // move direction, or move input in absolute style
    };
    // With sensitivity 10 the relative drag gives 50 * 10 / 100 = 5 along x, and a rotation of 90
    // turns (5, 0) into (0, 5). The absolute case expects the raw movement of 4, so neither the
    // sensitivity nor the division by 100 applies to it.
    const Case cases[] = {
        {"0", "kControlStyleRelative", 50, 0, 5, 0},
        {"90", "kControlStyleRelative", 50, 0, 0, 5},
        {"0", "kControlStyleAbsolute", 4, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rotation) + " " + c.style);
        // Every case sets all three attributes on its model, so no case depends on what the sample
        // or an earlier case holds.
        auto model = std::make_shared<KXModelObjectManipulator>(*sample);
        setForm(*model, "Sensitivity", "10");
        setForm(*model, "Rotation", c.rotation);
        setForm(*model, "Control Style", c.style);
        KXPObjectButtonJoystick* joystick = KXPObjectButtonJoystick::create(model);
        const bool absolute = std::string(c.style) == "kControlStyleAbsolute";
        EXPECT_EQ(joystick->isAbsoluteControl(), absolute);
        // Clears the direction left by an earlier case. The input read next is the base from which
        // the absolute style's change is measured.
        hero->setMoveDirection(sg::SGPoint(0, 0));
        const sg::SGPoint before = hero->moveInput();
        auto* finger = new sg::SGTouch();
        // The new touch is handed to the autorelease pool, so the loop needs no release of its
        // own. It stays usable until the pool is drained, and no frame is run inside the loop.
        finger->autorelease();
        finger->setTouchInfo(7, 200, kHeight - 200.0f);
        ASSERT_TRUE(joystick->touchBegan(finger, nullptr));
        finger->setTouchInfo(7, 200 + c.dx, kHeight - 200.0f + c.dy);
        joystick->touchMoved(finger, nullptr);
        // The absolute style hands move(dx, dy) on, which the runner scales by its move speed.
        const sg::SGPoint got = hero->moveInput();
        // The relative style sets the input, so the value itself is compared. The absolute style
        // is checked as a change: for a movement of 4, the input must grow by 4 times the x move
        // speed.
        if (absolute) {
            const sg::SGPoint speed = KXPGameplaySettings::shared()->moveSpeed();
            EXPECT_NEAR(got.x - before.x, speed.x * c.wantX, 1e-3f);
            EXPECT_NEAR(got.y - before.y, speed.y * c.wantY, 1e-3f);
        } else {
            EXPECT_NEAR(got.x, c.wantX, 1e-4f);
            EXPECT_NEAR(got.y, c.wantY, 1e-4f);
        }
        joystick->touchEnded(finger, nullptr);
        EXPECT_FLOAT_EQ(hero->moveInput().x, 0.0f);
    }
}

// The sample HUD's swipe area alone on a running scene, heard by a subscriber of the four swipe codes.
class SwipeTest : public ControlsTest {
protected:
    // Builds on a running game and then swaps its input controller for a new one, so that the
    // subscriptions below are made on a controller this fixture created.
    void SetUp() override
    {
        ControlsTest::SetUp();
        if (setUpStopped()) {
            return;
        }
        model = named<KXModelObjectSwipeControl>("Swipe");
        ASSERT_NE(model, nullptr);
        KXPInputController::purge();
        input = new KXPInputController();
        for (int code : {KXPInputActionSwipeLeft, KXPInputActionSwipeRight, KXPInputActionSwipeUp,
                         KXPInputActionSwipeDown}) {
            // The callback captures its own copy of the code, since the loop variable is gone by
            // the time a swipe arrives. It also captures the fixture, which is why TearDown purges
            // the controller before anything else.
            input->subscribe(code, this, [this, code](sg::SGObject* sender) {
                heard.push_back(code);
                senders.push_back(KXObjectModelHolder::modelOf(sender));
            }, 0);
        }
        sg::SGScene* scene = sg::SGScene::create();
        swipe = KXPObjectSwipeControl::create(model);
        scene->addChild(swipe);
        runScene(scene);
    }
    void TearDown() override
    {
        KXPInputController::purge();
        ControlsTest::TearDown();
    }
    // A stroke from the swipe area's centre (568, 320), view y growing downwards: moves of (dx, dy)
    // at the given times (seconds after the touch-down), then the release.
    std::vector<int> stroke(const std::vector<std::pair<double, sg::SGPoint>>& moves, float startX = 568.0f)
    {
        // Forgets the codes of the previous stroke but not its senders, which pile up over a test.
        // The sender count is therefore checked right after the first stroke.
        heard.clear();
        g_now = 1000000;
        touch(0, startX, 320);
        for (const auto& move : moves) {
            // Turns seconds into the clock's microseconds, counted from the touch-down: 0.35 s
            // becomes 1350000. The clock is set before the move is sent, so the control sees the
            // move at that time.
            g_now = 1000000 + static_cast<std::int64_t>(move.first * 1e6);
            // The move's y counts downwards while touch() takes y upwards, so it is subtracted: a
            // dy of 31 becomes a y of 289, which is 31 further down in the view.
            touch(1, startX + move.second.x, 320 - move.second.y);
        }
        touch(2, startX, 320);
        return heard;
    }

    std::shared_ptr<KXModelObjectSwipeControl> model;
    KXPInputController* input = nullptr;
    KXPObjectSwipeControl* swipe = nullptr;
    std::vector<int> heard;
    std::vector<std::shared_ptr<KXModel>> senders;
};

TEST_F(SwipeTest, StrokeOfFortyInAThirdOfASecondSendsItsSwipeOnceWithTheControlAsSender)
{
    EXPECT_FLOAT_EQ(swipe->getPosition().x, 568.0f);
    const std::vector<int> right = stroke({{0.1, {20, 0}}, {0.3, {40, 0}}, {0.35, {80, 0}}});
    EXPECT_EQ(right, std::vector<int>{KXPInputActionSwipeRight}) << "once, though the finger goes on";
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], model);

    struct Case {
        const char* what;
        std::vector<std::pair<double, sg::SGPoint>> moves;
        std::vector<int> codes;
    };
    // The cases close in on the limits: 29 points send nothing and 31 do, while the same 31 come
    // too late at 0.6 s. On the diagonal both axes are long enough, yet a single horizontal code
    // is expected. Each stroke ends with a release, so the next one starts afresh.
    const Case cases[] = {
        {"left 31", {{0.2, {-31, 0}}}, {KXPInputActionSwipeLeft}},
        {"down 31 (view y grows downwards)", {{0.2, {0, 31}}}, {KXPInputActionSwipeDown}},
        {"up 31", {{0.2, {0, -31}}}, {KXPInputActionSwipeUp}},
        {"29 every way", {{0.1, {29, 0}}, {0.2, {-29, 0}}, {0.3, {0, 29}}, {0.4, {0, -29}}}, {}},
        {"31 after 0.6 s", {{0.6, {31, 0}}}, {}},
        {"diagonal counts as right", {{0.2, {40, 40}}}, {KXPInputActionSwipeRight}},
        {"a new stroke after the release", {{0.1, {-40, 0}}}, {KXPInputActionSwipeLeft}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stroke(c.moves), c.codes);
    }

    // A stroke begun outside the area is not claimed.
    EXPECT_TRUE(stroke({{0.1, {40, 0}}}, 300.0f).empty());
    // A start x of 0 shows that no stroke is held: the earlier ones were released and this touch
    // was not taken.
    EXPECT_FLOAT_EQ(swipe->startPoint().x, 0.0f);
}

TEST_F(SwipeTest, StrokeBegunAtViewXZeroIsNeverRecognised)
{
    // The area stretched over the left edge of the screen.
    swipe->setPosition(sg::SGPoint(0.0f, 320.0f));
    // Both strokes are long and quick enough, 60 points in 0.1 s, and differ just in where they
    // begin. An x of 0 is also what the start point reads when no stroke is held, and from there
    // nothing is sent; from x = 1 the same drag is a right swipe.
    EXPECT_TRUE(stroke({{0.1, {60, 0}}}, 0.0f).empty());
    EXPECT_EQ(stroke({{0.1, {60, 0}}}, 1.0f), std::vector<int>{KXPInputActionSwipeRight});
}

// Scripted accelerometer samples reach the tilt control through the engine's dispatcher.
class TiltTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        if (setUpStopped()) {
            return;
        }
        auto scripted = std::make_unique<sg::SGScriptedAccelerometerSource>();
        // The raw pointer is taken before the move, because the dispatcher owns the source
        // afterwards. The tests use it to set samples and must not delete it.
        source = scripted.get();
        dispatcher = sg::AccelerometerDispatcher::sharedAccelerometerDispather();
        dispatcher->setSampleSource(std::move(scripted));
    }
    void TearDown() override
    {
        // The general settings are shared beyond this fixture, so the landscape value is put back
        // even if a test stopped while it was set to portrait.
        if (auto settings = KXModelGeneralSettings::shared()) {
            setForm(*settings, "Orientation", "1");
        }
        ControlsTest::TearDown();
    }
    // One sample delivered: the dispatcher's timer anchors, then fires 1/30 s later.
    void sample(double x, double y)
    {
        source->setSample(x, y, -1.0, clock);
        dispatcher->poll(clock);
        // A step of 0.05 s is longer than the timer's 1/30 s (about 0.033), so the second poll is
        // due to fire. The clock runs on across samples and does not go back within a test.
        clock += 0.05;
        dispatcher->poll(clock);
        clock += 0.05;
    }

    sg::AccelerometerDispatcher* dispatcher = nullptr;
    sg::SGScriptedAccelerometerSource* source = nullptr;
    double clock = 100.0;
};

// Takes one tilt control through several models in turn: lean, relative move, absolute placing and
// none. The control and its place as the dispatcher's delegate stay the same; what changes is the
// model given to initWithModel.
TEST_F(TiltTest, HudTiltLeansTheRunnerAndTheSampleModelsMoveAndPlaceIt)
{
    KXPScreenScene* world = playWorld2();
    ASSERT_NE(world, nullptr);
    KXPObjectAccelerometer* tilt = KXPObjectAccelerometer::existing();
    ASSERT_NE(tilt, nullptr) << "HUD2's tilt model made the tilt control";
    ASSERT_NE(tilt->model(), nullptr);
    EXPECT_EQ(tilt->model()->name(), "Tilt 2");
    EXPECT_EQ(dispatcher->getDelegate(), tilt);
    KXPObjectAssetCharacter* hero = firstCharacter();
    ASSERT_NE(hero, nullptr);

    // Lean control in landscape.
    sample(0.3, 0.0);
    EXPECT_NEAR(hero->leanMultiplier(), 0.6f, 1e-5f);
    EXPECT_TRUE(hero->stateBits() & KXPCharacterLeanRight);
    EXPECT_FALSE(hero->stateBits() & KXPCharacterLeanLeft);
    // The multiplier is a size without a sign, and the side is kept in the state bits. A tilt of
    // 0.3 gave 0.6, so 0.7 would give 1.4 and is cut to 1.
    sample(-0.7, 0.0);
    EXPECT_FLOAT_EQ(hero->leanMultiplier(), 1.0f);
    EXPECT_TRUE(hero->stateBits() & KXPCharacterLeanLeft);
    EXPECT_FALSE(hero->stateBits() & KXPCharacterLeanRight);
    sample(0.0, 0.0);
    EXPECT_FLOAT_EQ(hero->leanMultiplier(), 0.0f);
    // A level sample takes the multiplier to 0 but leaves the last side's bit set.
    EXPECT_TRUE(hero->stateBits() & KXPCharacterLeanLeft);
    // In portrait the samples change nothing.
    setForm(*KXModelGeneralSettings::shared(), "Orientation", "0");
    sample(0.4, 0.0);
    EXPECT_FLOAT_EQ(hero->leanMultiplier(), 0.0f);
    EXPECT_TRUE(hero->stateBits() & KXPCharacterLeanLeft);
    setForm(*KXModelGeneralSettings::shared(), "Orientation", "1");

    // World1's (hidden) tilt model: move control, x only, sensitivity 5.
    auto move = named<KXModelObjectAccelerometer>("Tilt");
    ASSERT_NE(move, nullptr);
    tilt->initWithModel(move);
    EXPECT_FLOAT_EQ(tilt->sensitivity(), 5.0f);
    // 0.2 * 5 gives the full 1 along x, and the 0.4 on y is dropped because this model listens to
    // x alone.
    sample(0.2, 0.4);
    EXPECT_NEAR(hero->moveInput().x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(hero->moveInput().y, 0.0f);

    // Absolute style, sensitivity 1, both axes, on the 1136 x 640 design area.
    auto place = std::make_shared<KXModelObjectAccelerometer>(*move);
    setForm(*place, "Control Style", "kControlStyleAbsolute");
    setForm(*place, "Active Axes", "kActiveAxeBoth");
    setForm(*place, "Sensitivity", "1");
    tilt->initWithModel(place);
    EXPECT_TRUE(tilt->isAbsoluteControl());
    sample(0.5, -0.5);
    // The tilt is measured from the centre in half sizes of the area: 568 + 0.5 * 568 = 852 and
    // 320 - 0.5 * 320 = 160.
    EXPECT_FLOAT_EQ(hero->moveTarget().x, 852.0f);
    EXPECT_FLOAT_EQ(hero->moveTarget().y, 160.0f);

    // An empty model keeps the style but ignores the samples; the delegate stays.
    tilt->initWithModel(nullptr);
    EXPECT_TRUE(tilt->isAbsoluteControl());
    // Had this sample been used, the target's x would have moved to 568 - 0.5 * 568 = 284.
    sample(-0.5, 0.5);
    EXPECT_FLOAT_EQ(hero->moveTarget().x, 852.0f);
    EXPECT_EQ(dispatcher->getDelegate(), tilt);

    // A sensitivity that throws the target far beyond the design area, up to beyond the float range:
    // the target goes as far as the character's reach from its body, on the side the tilt points to.
    tilt->initWithModel(place);
    const float lead = KXPObjectAssetCharacter::kMaxTargetLead;
    const struct {
        const char* sensitivity;
        float side;
    } huge[] = {{"3e38", 1.0f}, {"-3e38", -1.0f}, {"1e30", 1.0f}, {"1e6", 1.0f}};
    for (const auto& c : huge) {
        SCOPED_TRACE(c.sensitivity);
        // Changes the model the control already holds, without a new initWithModel, so the
        // expected targets depend on the control using the model's present sensitivity for the
        // next sample. With 3e38 the offset 0.5 * 568 * 3e38 is beyond a float, whose largest
        // value is about 3.4e38.
        setForm(*place, "Sensitivity", c.sensitivity);
        sample(0.5, -0.5);
        // The limit is counted from the body, so the hero's position is read after the sample and
        // the target is compared relative to it. The y side is the opposite of the x side because
        // the sample is (0.5, -0.5).
        const sg::SGPoint at = hero->getPosition();
        EXPECT_NEAR(hero->moveTarget().x - at.x, c.side * lead, 0.01f);
        EXPECT_NEAR(hero->moveTarget().y - at.y, -c.side * lead, 0.01f);
        sample(0.0, 0.0);
        EXPECT_FLOAT_EQ(hero->moveTarget().x, 568.0f) << "a level device: the centre";
    }
}

TEST_F(TiltTest, EveryScreenBuildClearsTheModelAndWorldOneKeepsItsTiltHidden)
{
    KXPScreenScene* world = playFromMenu(568.0f, 320.0f);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(keyOf(world), "World1");
    KXPScreenUi* hud = KXPScreensController::interfaceChildOf(world);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(nodeNamed(hud, "Stick"), nullptr) << "hidden on World1's HUD";
    KXPObjectAccelerometer* tilt = KXPObjectAccelerometer::existing();
    // Two outcomes are accepted: no tilt control was made at all, or one exists without a model.
    if (tilt != nullptr) {
        EXPECT_EQ(tilt->model(), nullptr) << "World1's tilt is hidden";
    }
    KXPObjectAssetCharacter* hero = firstCharacter();
    ASSERT_NE(hero, nullptr);
    // The bits are compared with those from before the sample instead of with zero, so the test
    // does not depend on which side the runner leaned to at first.
    const int bits = hero->stateBits();
    sample(0.9, 0.9);
    EXPECT_EQ(hero->stateBits() & (KXPCharacterLeanLeft | KXPCharacterLeanRight),
              bits & (KXPCharacterLeanLeft | KXPCharacterLeanRight));

    // A tilt model set by hand goes with the next screen build.
    KXPObjectAccelerometer::shared()->initWithModel(named<KXModelObjectAccelerometer>("Tilt 2"));
    // The screen is made with new and not added to a scene, so the test holds its reference and
    // releases it at the end. Building it is enough to clear the model; it need not be shown.
    auto* another = new KXPScreen();
    another->initWithModel("Pause", true);
    EXPECT_EQ(KXPObjectAccelerometer::existing()->model(), nullptr);
    another->release();
}

} // namespace
