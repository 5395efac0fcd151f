/*
 * Tests the controller that turns buttons, keys and action codes into calls on subscribers, motor
 * joints, spawners, characters and the current screen. The first fixture builds a fresh controller
 * and drives it directly with fake senders, holders and a recording screen; the second places two
 * runners in a real world and watches what the same calls do to them. The current controller and
 * its hooks are static state, so the first fixture clears them around its tests. A controller that
 * a newer one has replaced is not taken by purge, so the test that replaced it releases it by
 * hand.
 */
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/attributes/KXAttributeFloat.h"
#include "engine/base/SGObject.h"
#include "engine/nodes/SGNode.h"
#include "player/objects/KXComponent.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInputKeyTarget.h"
#include "player/objects/KXPObjectAsset.h"
#include "tests/player/objects/CharacterWorld.h"

namespace {

// Turns a point into a pair, which has the equality and the printing that EXPECT_EQ needs, so a
// failed comparison shows both coordinates. The comparison is exact, which suits the whole numbers
// used here.
std::pair<float, float> xy(const sg::SGPoint& point)
{
    return {point.x, point.y};
}

// A component-like subscriber that records what reaches it.
struct Listener {
    std::vector<std::string> calls;
    // Notes only whether a sender came along, not which one, so tests can tell a button's event
    // from a bare code by the string alone.
    void heard(sg::SGObject* sender) { calls.push_back(sender ? "sender" : "null"); }
};

// A sender that stands for a button whose model has an id.
class FakeButton : public sg::SGObject {
public:
    explicit FakeButton(std::uint32_t id) : modelId(id) {}
    std::uint32_t modelId;
};

// Stands in for the lookup that finds the model id behind a sender. It answers false for null, for
// a sender that is no FakeButton and for id 0, and then leaves the output untouched, so callers
// must check the result before reading the id.
bool fakeButtonModelId(sg::SGObject* sender, std::uint32_t* id)
{
    auto* button = dynamic_cast<FakeButton*>(sender);
    if (!button || button->modelId == 0) {
        return false;
    }
    *id = button->modelId;
    return true;
}

class InputControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops whatever controller an earlier test left current, so that the one built next is
        // the only one these tests start with.
        KXPInputController::purge();
        controller = new KXPInputController();
        KXPInputController::setSenderModelIdHook(fakeButtonModelId);
    }
    void TearDown() override
    {
        // The hooks are static and outlive the controller. They are put back to null here so that
        // a later test does not call into this file's fakes.
        KXPInputController::setSenderModelIdHook(nullptr);
        KXPInputController::setKeyTargetHook(nullptr);
        KXPInputController::purge();
    }
    // Not released by the fixture: the purge in TearDown takes it as long as it is still current.
    // A test that replaces it has to release it itself.
    KXPInputController* controller = nullptr;
};

TEST_F(InputControllerTest, ConstructionMakesCurrentAndPurgeNeverRecreates)
{
    EXPECT_EQ(KXPInputController::current(), controller);
    EXPECT_EQ(KXPInputController::shared(), controller);
    // The serial names one controller for good. living() maps it back to the object while that
    // exists and to null afterwards, so code can keep the number where a kept pointer would
    // dangle.
    const std::uint64_t serial = controller->serial();
    EXPECT_EQ(KXPInputController::living(serial), controller);

    // Constructing a second controller moves current() to it but does not destroy the first, which
    // lives on until the release below.
    auto* second = new KXPInputController();
    EXPECT_EQ(KXPInputController::current(), second);
    EXPECT_NE(second->serial(), serial);
    // The scene deletes its own controller that is no longer current: the current one stays.
    controller->release();
    EXPECT_EQ(KXPInputController::living(serial), nullptr);
    EXPECT_EQ(KXPInputController::current(), second);

    // Copied before the purge, because the controller can't be asked for its serial once it is
    // gone.
    const std::uint64_t secondSerial = second->serial();
    KXPInputController::purge();
    EXPECT_EQ(KXPInputController::current(), nullptr);
    EXPECT_EQ(KXPInputController::living(secondSerial), nullptr);
    // shared() makes a new one; current() never does.
    EXPECT_EQ(KXPInputController::current(), nullptr);
    // Left for the purge in TearDown, which works on whatever controller is current and not on the
    // fixture's pointer.
    KXPInputController* made = KXPInputController::shared();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(KXPInputController::current(), made);
}

// For each code, one listener subscribes to it and another to its neighbour, so a press that leaks
// into the next code shows up as well as one that gets lost.
TEST_F(InputControllerTest, SubscribersHearPressAndReleaseOfEveryCode)
{
    for (int code = 1; code <= 16; ++code) {
        Listener listener;
        Listener other;
        controller->subscribe(code, &listener, &Listener::heard, 0);
        // The neighbour wraps round at the end: code 15 is paired with 16 and code 16 with 1,
        // which keeps the second listener within the codes 1 to 16.
        controller->subscribe(code == 16 ? 1 : code + 1, &other, &Listener::heard, 0);
        controller->actionPressed(code, nullptr);
        controller->actionReleased(code, nullptr);
        // Press and release arrive through the same callback with nothing to tell them apart,
        // hence two equal entries, "null" because no sender was passed.
        EXPECT_EQ(listener.calls, (std::vector<std::string>{"null", "null"})) << "code " << code;
        EXPECT_TRUE(other.calls.empty()) << "code " << code;
        // Both listeners die at the end of this pass while the controller goes on to the next
        // code, so their subscriptions must go first.
        controller->unsubscribeAll(&listener);
        controller->unsubscribeAll(&other);
    }
}

// A subscription's last argument is the sender model id it wants, with 0 for no preference. A
// sender is matched by the id the hook finds for it, while sendAction is given the id to match as
// its own argument.
TEST_F(InputControllerTest, FiltersBySenderModelAndBySendActionFilter)
{
    Listener seven;
    Listener any;
    controller->subscribe(KXPInputActionPressed, &seven, &Listener::heard, 7);
    controller->subscribe(KXPInputActionPressed, &any, &Listener::heard, 0);
    auto* button7 = new FakeButton(7);
    auto* button8 = new FakeButton(8);
    auto* bare = new FakeButton(0);

    controller->buttonActionPressed(button7);
    controller->buttonActionPressed(button8);
    controller->buttonActionPressed(bare);
    controller->actionPressed(KXPInputActionPressed, nullptr);
    // Subscriber 7 hears button 7 and the press without a sender. Button 8 has the wrong id, and
    // the bare button is a sender without an id, which does not match 7 either; only a null sender
    // passes the filter. The subscriber with 0 hears all four.
    EXPECT_EQ(seven.calls, (std::vector<std::string>{"sender", "null"}));
    EXPECT_EQ(any.calls.size(), 4u);

    seven.calls.clear();
    any.calls.clear();
    // The third argument decides here, not the sender: 0 reaches subscriber 7 although button 8 is
    // the sender, 8 does not reach it, and 7 does. That makes two calls for it, against three for
    // the subscriber without a filter.
    controller->sendAction(button8, KXPInputActionPressed, 0);
    controller->sendAction(nullptr, KXPInputActionPressed, 8);
    controller->sendAction(nullptr, KXPInputActionPressed, 7);
    EXPECT_EQ(seven.calls.size(), 2u);
    EXPECT_EQ(any.calls.size(), 3u);

    // Disabled: presses reach nobody, sendAction still does.
    controller->setEnabled(false);
    seven.calls.clear();
    controller->actionPressed(KXPInputActionPressed, nullptr);
    controller->sendAction(nullptr, KXPInputActionPressed, 0);
    EXPECT_EQ(seven.calls.size(), 1u);

    button7->release();
    button8->release();
    bare->release();
}

// The listener holds code 5 twice and code 11 once. unsubscribe() takes one entry from each code,
// so 3 becomes 1, while unsubscribeAll() leaves nothing whatever the number of entries.
TEST_F(InputControllerTest, UnsubscribeTakesFirstPerCodeAndUnsubscribeAllTakesEvery)
{
    Listener listener;
    Listener kept;
    controller->subscribe(5, &listener, &Listener::heard, 0);
    controller->subscribe(5, &kept, &Listener::heard, 0);
    controller->subscribe(5, &listener, &Listener::heard, 0);
    controller->subscribe(11, &listener, &Listener::heard, 0);
    EXPECT_EQ(controller->subscriptionCount(&listener), 3);

    controller->unsubscribe(&listener);
    EXPECT_EQ(controller->subscriptionCount(&listener), 1);
    controller->actionPressed(5, nullptr);
    EXPECT_EQ(listener.calls.size(), 1u);
    // The entry removed was the one ahead of the other subscriber. That one has therefore moved up
    // to index 0, and the listener's second entry follows it, so the order of subscription is
    // kept.
    ASSERT_EQ(controller->subscriptions(5).size(), 2u);
    EXPECT_EQ(controller->subscriptions(5)[0].target, &kept);

    controller->subscribe(5, &listener, &Listener::heard, 0);
    controller->subscribe(12, &listener, &Listener::heard, 0);
    controller->unsubscribeAll(&listener);
    EXPECT_EQ(controller->subscriptionCount(&listener), 0);
    EXPECT_EQ(controller->subscriptionCount(&kept), 1);
}

TEST_F(InputControllerTest, CallbacksMayUnsubscribeDuringNotification)
{
    Listener later;
    bool called = false;
    // Subscribed before the other listener, so that it runs first and removes an entry the running
    // pass has yet to reach. The address of the flag serves as the target, which identifies the
    // subscription for later removal.
    controller->subscribe(
        8, &called,
        [this, &called, &later](sg::SGObject*) {
            called = true;
            controller->unsubscribeAll(&later);
        },
        0);
    controller->subscribe(8, &later, &Listener::heard, 0);
    controller->actionPressed(8, nullptr);
    EXPECT_TRUE(called);
    // The pass works on a copy: the removed subscriber still hears this press, not the next.
    EXPECT_EQ(later.calls.size(), 1u);
    controller->actionReleased(8, nullptr);
    EXPECT_EQ(later.calls.size(), 1u);
    // Missing target or callback: skipped.
    controller->subscribe(8, nullptr, [&called](sg::SGObject*) { called = false; }, 0);
    controller->subscribe(8, &later, KXPInputSubscription::Callback(), 0);
    controller->actionPressed(8, nullptr);
    EXPECT_TRUE(called);
}

// A joint's motor speed is its linker's "Speed" times the held counter-clockwise codes minus the
// held clockwise ones. The world is never stepped, so the test reads the speed that was set on the
// joint, not a rotation.
TEST_F(InputControllerTest, MotorSpeedsFollowHeldCodes)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef staticDef;
    b2Body* ground = world.CreateBody(&staticDef);
    // The ground above needs no type because a Box2D body definition is static by default; the
    // wheel has to be made dynamic for the joint to be able to turn it.
    b2BodyDef dynamicDef;
    dynamicDef.type = b2_dynamicBody;
    b2Body* wheel = world.CreateBody(&dynamicDef);
    b2RevoluteJointDef jointDef;
    jointDef.Initialize(ground, wheel, b2Vec2(0.0f, 0.0f));
    jointDef.enableMotor = true;
    jointDef.maxMotorTorque = 200.0f;
    auto* joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&jointDef));

    auto linker = KXModelLinker::create("Axle");
    static_cast<KXAttributeFloat*>(linker->attribute("Speed"))->setValue(3.0f, true);
    controller->addMotorJoint({joint, linker});

    // With a speed of 3, clockwise alone gives -3, both directions cancel to 0, counter-clockwise
    // alone gives 3, and pressing it a second time without a release gives 6. The speed is set
    // anew at each press and release, with no update in between.
    controller->buttonMotorCWPressed(nullptr);
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), -3.0f);
    controller->buttonMotorCCWPressed(nullptr);
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), 0.0f);
    controller->buttonMotorCWReleased(nullptr);
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), 3.0f);
    controller->buttonMotorCCWPressed(nullptr);
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), 6.0f);
    // Releasing removes every occurrence.
    controller->buttonMotorCCWReleased(nullptr);
    EXPECT_FLOAT_EQ(joint->GetMotorSpeed(), 0.0f);
    EXPECT_TRUE(controller->pressedCodes().empty());
}

// The direction is the plain sum of one unit vector per held press, neither normalised nor
// clamped: up and right give (1, 1), left pressed twice gives (-2, 0), and up with down gives (0,
// 0).
TEST_F(InputControllerTest, MoveDirectionSumsHeldCodes)
{
    controller->actionPressed(KXPInputActionMoveUp, nullptr);
    controller->actionPressed(KXPInputActionMoveRight, nullptr);
    EXPECT_EQ(xy(controller->moveDirection()), xy(sg::SGPoint(1.0f, 1.0f)));
    controller->actionReleased(KXPInputActionMoveUp, nullptr);
    EXPECT_EQ(xy(controller->moveDirection()), xy(sg::SGPoint(1.0f, 0.0f)));
    controller->actionReleased(KXPInputActionMoveRight, nullptr);
    controller->actionPressed(KXPInputActionMoveLeft, nullptr);
    controller->actionPressed(KXPInputActionMoveLeft, nullptr);
    EXPECT_EQ(xy(controller->moveDirection()), xy(sg::SGPoint(-2.0f, 0.0f)));
    // One release clears both presses of left. Were only one taken away, the sum would stay at
    // (-1, 0) and the character would keep walking.
    controller->actionReleased(KXPInputActionMoveLeft, nullptr);
    EXPECT_EQ(xy(controller->moveDirection()), xy(sg::SGPoint(0.0f, 0.0f)));
    controller->actionPressed(KXPInputActionMoveUp, nullptr);
    controller->actionPressed(KXPInputActionMoveDown, nullptr);
    EXPECT_EQ(xy(controller->moveDirection()), xy(sg::SGPoint(0.0f, 0.0f)));
}

// Each held action's subscribers and spawners hear a press, then its release once its last holder
// lets go, and nothing else: a release of what nobody holds (never pressed, pressed while disabled,
// ended already) is not heard, a hold let go while disabled still ends with its release, and a reset
// or an end of the action ends the holds with it, so that their holders' later releases are not
// heard either.
TEST_F(InputControllerTest, AReleaseIsHeardOnlyAfterItsPress)
{
    sg::SGNode control;
    // Three distinct holders: two keys that differ only in their id and one on-screen control
    // known by its node. Holds are counted per holder, so mixing the kinds checks that a key and a
    // control can share one action.
    const KXPInputController::ActionHolder a =
        KXPInputController::ActionHolder::ofKey(sg::SGPressRecord::Holder{sg::SGPressRecord::Source::Key, 1});
    const KXPInputController::ActionHolder b =
        KXPInputController::ActionHolder::ofKey(sg::SGPressRecord::Holder{sg::SGPressRecord::Source::Key, 2});
    const KXPInputController::ActionHolder c = KXPInputController::ActionHolder::ofControl(&control);
    enum Op { Press, Release, Disable, Enable, End, Reset };
    // The holder matters to Press and Release only. The other operations carry one just to fill
    // the field.
    struct Step {
        Op op;
        KXPInputController::ActionHolder holder;
    };
    // What is heard at each step, a step ending with "/".
    const struct {
        const char* name;
        std::vector<Step> steps;
        // For the second holder that pressed while disabled, the first press gives "press/", then
        // disabling, the unheard press and enabling give "///", the first holder's release gives
        // "release/" and the second's "/". The second press made no hold, so the first holder was
        // the last one and its release ended the action.
        const char* heard;
    } cases[] = {
        {"a release nobody holds", {{Release, a}}, "/"},
        {"a press while disabled, its release after", {{Disable, a}, {Press, a}, {Enable, a}, {Release, a}}, "////"},
        {"a second holder that pressed while disabled", {{Press, a}, {Disable, a}, {Press, b}, {Enable, a},
                                                          {Release, a}, {Release, b}}, "press////release//"},
        {"a release again", {{Press, c}, {Release, c}, {Release, c}, {Release, a}}, "press/release///"},
        {"let go while disabled", {{Press, a}, {Disable, a}, {Release, a}, {Enable, a}}, "press//release//"},
        {"let go while disabled, pressed again", {{Press, a}, {Disable, a}, {Release, a}, {Enable, a}, {Press, b},
                                                  {Release, b}}, "press//release//press/release/"},
        {"two holders let go while disabled", {{Press, a}, {Press, c}, {Disable, a}, {Release, a}, {Release, c},
                                               {Enable, a}}, "press////release//"},
        {"ended with nobody holding", {{End, a}}, "/"},
        {"ended while disabled, its holders let go after", {{Press, a}, {Press, b}, {Disable, a}, {End, a},
                                                            {Enable, a}, {Release, a}, {Release, b}},
         "press///release////"},
        {"a reset, its holders let go after", {{Press, a}, {Press, c}, {Reset, a}, {Release, c}, {Release, a},
                                               {Press, b}, {Release, b}}, "press//release///press/release/"},
    };
    // The test keeps its own reference across all the passes below, since the spawner is added and
    // cleared again in each; the release at the end gives it back.
    auto* spawner = KXPObjectAsset::create(KXModelObjectAsset::create());
    spawner->retain();
    for (const int code : {KXPInputActionJump, KXPInputActionMoveRight}) {
        for (const auto& item : cases) {
            SCOPED_TRACE(std::string(item.name) + ", code " + std::to_string(code));
            // States the starting point of a case. The controller is enabled from its
            // construction, and the cases that disable it enable it again.
            controller->setEnabled(true);
            controller->addActionObject(spawner, code);
            std::string heard;
            // The callback is not told whether it hears a press or a release, so it reads that
            // from the spawner. This relies on subscribers being called before spawners: at a
            // press the spawner is not yet triggered, at a release it still is. Changing that
            // order would swap the two words.
            controller->subscribe(code, &heard, [&heard, spawner](sg::SGObject*) {
                heard += spawner->isTriggered() ? "release" : "press";
            }, 0);
            for (const Step& step : item.steps) {
                switch (step.op) {
                case Press: controller->pressAction(code, nullptr, step.holder); break;
                case Release: controller->releaseAction(code, nullptr, step.holder); break;
                case Disable: controller->setEnabled(false); break;
                case Enable: controller->setEnabled(true); break;
                case End: controller->endAction(code); break;
                // In the reset case a later press is heard again, so a reset ends the holds but
                // keeps both the subscription and the spawner.
                case Reset: controller->reset(); break;
                }
                heard += "/";
            }
            EXPECT_EQ(heard, item.heard);
            // Nothing held once every holder has let go.
            EXPECT_FALSE(controller->actionHolders().isHeld(code));
            EXPECT_FALSE(spawner->isTriggered());
            EXPECT_TRUE(controller->pressedCodes().empty());
            // The string is the subscription's target and is captured by reference, so the
            // subscription must end before the string goes out of scope with this pass.
            controller->unsubscribeAll(&heard);
            controller->clearActionObjects();
        }
    }
    spawner->release();
}

// Records what the controller's key handling asks of the current screen.
class RecordingScreen : public KXPInputKeyTarget {
public:
    void keyBackClicked() override { calls.push_back("back"); }
    void keyDown(int code) override { calls.push_back("down " + std::to_string(code)); }
    void keyUp(int code) override { calls.push_back("up " + std::to_string(code)); }
    void moveHighlight(int direction) override { calls.push_back("highlight " + std::to_string(direction)); }
    void holdHighlightedButton(const sg::SGPressRecord::Holder& key) override
    {
        calls.push_back("hold for " + std::to_string(key.id));
    }
    void pressHighlightedButton(const sg::SGPressRecord::Holder& key) override
    {
        calls.push_back("press for " + std::to_string(key.id));
    }
    // Only 88 names a button here.
    bool pressKeyButtons(int code, const sg::SGPressRecord::Holder& key) override
    {
        calls.push_back("press key " + std::to_string(code) + " for " + std::to_string(key.id));
        return code == 88;
    }
    void activateKeyButtons(const std::vector<sg::SGMenuItem*>& buttons) override
    {
        // Keeps the number of buttons and never looks at the pointers, which is why the test can
        // pass a list of nulls.
        calls.push_back("activate " + std::to_string(buttons.size()));
    }
    void cancelKey(int code) override { calls.push_back("cancel " + std::to_string(code)); }
    std::vector<std::string> calls;
};

// The hook's lambda captures nothing, so it reaches the screen on the test's stack through this
// pointer. It must be null again before that screen is destroyed.
RecordingScreen* g_screen = nullptr;

// The controller forwards a raw key to the screen first and then adds what the key means: back, a
// highlight move, or a press of the highlighted button. The recorded order checks both halves.
TEST_F(InputControllerTest, KeysReachTheCurrentScreen)
{
    RecordingScreen screen;
    g_screen = &screen;
    KXPInputController::setKeyTargetHook([]() -> KXPInputKeyTarget* { return g_screen; });
    const struct {
        int key;
        std::vector<std::string> calls;
    } cases[] = {
        {4, {"up 4", "back"}},
        {97, {"up 97", "back"}},
        {19, {"up 19", "highlight 12"}},
        {22, {"up 22", "highlight 15"}},
        {99, {"up 99", "press for 99"}},
        {23, {"up 23", "press for 23"}},
        {50, {"up 50"}},
    };
    for (const auto& item : cases) {
        // A back key goes down first, as it would.
        if (item.key == 4 || item.key == 97) {
            controller->keyDown(item.key);
        }
        // Drops what the key's own press recorded, so that the list compared below holds the
        // release alone. Key 50 has no further meaning and gives just its "up".
        screen.calls.clear();
        controller->keyUp(item.key);
        EXPECT_EQ(screen.calls, item.calls) << "key " << item.key;
    }
    screen.calls.clear();
    controller->keyDown(19);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"down 19"}));
    // The pad's press keys hold the highlighted button as they go down, each as its own key.
    for (int code : {23, 96}) {
        screen.calls.clear();
        controller->keyDown(code);
        EXPECT_EQ(screen.calls,
                  (std::vector<std::string>{"down " + std::to_string(code), "hold for " + std::to_string(code)}));
    }
    // A key being delivered holds and presses as itself: Return and Space share the code 23.
    screen.calls.clear();
    {
        // While this object lives, the controller takes id 32 for the holder instead of the key
        // code 23. The inner block ends its life, so the next release of 23 acts as 23 again, as
        // the last two recorded calls show.
        const KXPInputController::DeliveredKey space(sg::SGPressRecord::Holder{sg::SGPressRecord::Source::Key, 32});
        controller->keyDown(23);
        controller->keyUp(23);
    }
    controller->keyUp(23);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"down 23", "hold for 32", "up 23", "press for 32", "up 23",
                                                      "press for 23"}));
    // Binding codes press and release the screen's keyed buttons and nothing else: 4 is no back
    // key there.
    screen.calls.clear();
    // The press answers whether the key found a button, which then owns the key.
    const sg::SGPressRecord::Holder key{sg::SGPressRecord::Source::Key, 7};
    EXPECT_TRUE(controller->keyButtonDown(88, key));
    controller->keyButtonUp({nullptr, nullptr});
    // The screen is asked about 32 and refuses, so its call is recorded but the answer is false
    // and the key stays free for other uses.
    EXPECT_FALSE(controller->keyButtonDown(32, key));
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"press key 88 for 7", "activate 2", "press key 32 for 7"}));
    // A cancelled key lets go of its pad action only: no highlight, press or back.
    screen.calls.clear();
    controller->keyCancelled(4);
    // A code of -1 is not passed on to the screen, so only the cancel of 4 is recorded.
    controller->keyCancelled(-1);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"cancel 4"}));
    controller->setEnabled(false);
    screen.calls.clear();
    controller->keyUp(4);
    controller->keyBackClicked();
    // A disabled controller must answer false without asking the screen. A true here would claim
    // the key for a button that was never pressed.
    EXPECT_FALSE(controller->keyButtonDown(88, key));
    controller->keyButtonUp({nullptr});
    EXPECT_TRUE(screen.calls.empty());
    // No current screen: nothing happens.
    controller->setEnabled(true);
    g_screen = nullptr;
    // Passes by not crashing: the hook returns null now, and the controller has to check for that
    // before it forwards the key.
    controller->keyUp(99);

    // A controller replaced by a newer one ignores keys; the newer one hears them.
    g_screen = &screen;
    auto* newer = new KXPInputController();
    screen.calls.clear();
    controller->keyUp(23);
    controller->keyDown(23);
    controller->keyBackClicked();
    controller->keyButtonDown(32, sg::SGPressRecord::Holder{});
    EXPECT_TRUE(screen.calls.empty());
    newer->keyUp(23);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"up 23", "press for 23"}));
    // The purge takes the newer controller, which is the current one. The fixture's own was
    // replaced and must be released separately, and its pointer is then cleared because it no
    // longer points to anything.
    KXPInputController::purge();
    controller->release();
    controller = nullptr;
    g_screen = nullptr;
}

// The registry is static, so it needs no controller and keeps its contents from test to test; the
// test therefore empties the keys it uses.
TEST_F(InputControllerTest, KeyButtonRegistryRemovesEveryOccurrence)
{
    // Made-up addresses that are never dereferenced. The registry is checked on pointer values
    // alone, so no real buttons need to be built.
    auto* a = reinterpret_cast<KXPObjectButton*>(0x10);
    auto* b = reinterpret_cast<KXPObjectButton*>(0x20);
    // Key 32 holds a, b, a, and one call to unregister a leaves just b. Taking away a button that
    // was never registered, as with key 77, changes nothing.
    KXPInputController::registerKeyButton(32, a);
    KXPInputController::registerKeyButton(32, b);
    KXPInputController::registerKeyButton(32, a);
    KXPInputController::unregisterKeyButton(32, a);
    EXPECT_EQ(KXPInputController::keyButtons(32), (std::vector<KXPObjectButton*>{b}));
    KXPInputController::unregisterKeyButton(32, b);
    KXPInputController::unregisterKeyButton(77, b);
    EXPECT_TRUE(KXPInputController::keyButtons(32).empty());
}

} // namespace

namespace {

using character_test::CharacterWorld;

// Two runners in a real world: the first alive, the second dying (it has a death animation, so it
// stays in state 4 and in the controller).
class InputCharactersTest : public ::testing::Test, protected CharacterWorld {
protected:
    void SetUp() override
    {
        setUp();
        giveRunnerDeathAnimation();
        const sg::SGPoint aliveAt(200.0f, 200.0f);
        const sg::SGPoint dyingAt(600.0f, 300.0f);
        alive = placeHero(&aliveAt);
        dying = placeHero(&dyingAt);
        // A fatal check in SetUp keeps the test body from running, so the tests below may use both
        // runners without checking them again.
        ASSERT_TRUE(alive && dying);
        dying->setState(KXPObjectStateDying);
        ASSERT_EQ(dying->getState(), KXPObjectStateDying);
        ASSERT_EQ(controller->characterList().size(), 2u);
    }
    void TearDown() override { tearDown(); }

    KXPObjectAssetCharacter* alive = nullptr;
    KXPObjectAssetCharacter* dying = nullptr;
};

// What one character shows of the action codes.
struct CharacterView {
    sg::SGPoint moveInput;
    int bits = 0;
    int jumps = 0;
    int state = 0;
    bool operator==(const CharacterView& other) const
    {
        return moveInput.x == other.moveInput.x && moveInput.y == other.moveInput.y && bits == other.bits &&
               jumps == other.jumps && state == other.state;
    }
};

CharacterView viewOf(const KXPObjectAssetCharacter* character)
{
    return {character->moveInput(), character->stateBits(), character->jumpCount(), character->getState()};
}

// Sends each code to a living and a dying runner at once. The living one must react as the table
// says, the dying one must stay as it was, and the code's own subscriber must hear exactly one
// press and one release.
TEST_F(InputCharactersTest, EveryCodeReachesItsCallsSubscribersAndSpawners)
{
    // Subscribers of every code record what they hear.
    std::vector<std::vector<std::string>> heard(17);
    // Each address is a distinct target for one subscription. Slot 0 is unused here and in the
    // list above, so that a code can be used as the index.
    int tokens[17] = {};
    for (int code = 1; code <= 16; ++code) {
        controller->subscribe(
            code, &tokens[code], [&heard, code](sg::SGObject* sender) { heard[code].push_back(sender ? "sender" : "null"); },
            0);
    }
    KXPObjectAsset* spawner = KXPObjectAsset::create(character_test::named<KXModelObjectAssetUnit>("Foe"));
    layer->addChild(spawner);
    controller->addActionObject(spawner, KXPInputActionShoot);

    const struct {
        int code;
        sg::SGPoint direction;
        int bitsPressed;
    } cases[] = {
        {1, {0, 1}, KXPCharacterMoving},   {2, {0, -1}, KXPCharacterMoving}, {3, {1, 0}, KXPCharacterMoving},
        {4, {-1, 0}, KXPCharacterMoving},  {5, {0, 0}, KXPCharacterJumpForce}, {6, {0, 0}, KXPCharacterLeanLeft},
        {7, {0, 0}, KXPCharacterLeanRight}, {8, {0, 0}, KXPCharacterShooting}, {9, {0, 0}, 0},
        {10, {0, 0}, 0},                   {11, {0, 0}, 0},                  {12, {0, 0}, 0},
        {13, {0, 0}, 0},                   {14, {0, 0}, 0},                  {15, {0, 0}, 0},
        {16, {0, 0}, 0},
    };
    for (const auto& item : cases) {
        const CharacterView dyingBefore = viewOf(dying);
        // Whether the runner stands on the ground is left out of the comparison, as it is not
        // among the bits the table lists.
        const int bitsBefore = alive->stateBits() & ~KXPCharacterGrounded;
        controller->actionPressed(item.code, nullptr);
        const int bitsPressed = alive->stateBits() & ~KXPCharacterGrounded;
        EXPECT_EQ(xy(alive->moveInput()), xy(item.direction)) << "code " << item.code;
        // Compares only the bits this press has newly set. Code 3 has to add the moving bit and
        // nothing else, while codes 9 to 16 must add none.
        EXPECT_EQ(bitsPressed & ~bitsBefore, item.bitsPressed) << "code " << item.code;
        if (item.code == KXPInputActionJump) {
            EXPECT_EQ(alive->jumpCount(), 1);
            EXPECT_EQ(alive->getState(), KXPObjectStateJumping);
        }
        if (item.code == KXPInputActionShoot) {
            EXPECT_EQ(alive->getState(), KXPObjectStateShooting);
            EXPECT_TRUE(spawner->isTriggered());
        }
        if (item.code == KXPInputActionMotorCW || item.code == KXPInputActionMotorCCW) {
            EXPECT_EQ(controller->pressedCodes(), std::vector<int>{item.code});
        }
        controller->actionReleased(item.code, nullptr);
        if (item.code == KXPInputActionJump) {
            // Released before any update pushed: the next update still pushes once, then stops.
            EXPECT_TRUE(alive->stateBits() & KXPCharacterJumpForce);
            alive->update(character_test::kStep);
        }
        EXPECT_EQ(xy(alive->moveInput()), xy(sg::SGPoint(0.0f, 0.0f))) << "code " << item.code;
        // After the release, the bits this code set must be gone, and the moving bit too whatever
        // the code. For code 8 that means neither shooting nor moving may be left.
        EXPECT_EQ(alive->stateBits() & ~KXPCharacterGrounded & (item.bitsPressed | KXPCharacterMoving), 0)
            << "code " << item.code;
        EXPECT_TRUE(controller->pressedCodes().empty()) << "code " << item.code;
        if (item.code == KXPInputActionShoot) {
            EXPECT_EQ(alive->getState(), KXPObjectStateIdle);
            EXPECT_FALSE(spawner->isTriggered());
        }
        // The dying runner is skipped by every code.
        EXPECT_TRUE(viewOf(dying) == dyingBefore) << "code " << item.code;
        EXPECT_EQ(heard[item.code], (std::vector<std::string>{"null", "null"})) << "code " << item.code;
    }
    // Nobody heard a code that was not theirs.
    for (int code = 1; code <= 16; ++code) {
        EXPECT_EQ(heard[code].size(), 2u) << code;
    }
}

// Follows the two runners from one alive and one dying, through both removed, to a controller that
// has been reset, and checks at each stage which queries still count them.
TEST_F(InputCharactersTest, DyingCharactersCountOnlyWhereTheyShould)
{
    // Tracked: the living one only; bounds: both.
    const sg::SGPoint tracked = controller->trackedPoint();
    EXPECT_FLOAT_EQ(tracked.x, alive->getPositionX());
    EXPECT_FLOAT_EQ(tracked.y, alive->getPositionY());
    const sg::SGRect bounds = controller->charactersBounds();
    // The runners stand at x 200 and 600, so the bounds must begin left of 181 and end right of
    // 619. That holds only if the dying runner is included and if the bounds cover the bodies, not
    // just their positions.
    EXPECT_LT(bounds.origin.x, 200.0f - 19.0f);
    EXPECT_GT(bounds.origin.x + bounds.size.width, 600.0f + 19.0f);
    EXPECT_GT(bounds.origin.y + bounds.size.height, 300.0f + 26.0f);
    EXPECT_TRUE(controller->hasActiveCharacter());
    EXPECT_EQ(controller->characterZOrder(), alive->getZOrder());
    ASSERT_TRUE(controller->characterHealth());

    // applyMoveInput moves the dying one too; moveCharacters and pushCharacters skip it.
    controller->applyMoveInput(1.0f, 0.0f);
    EXPECT_GT(dying->moveInput().x, 0.0f);
    const float dyingX = dying->getPositionX();
    // A zero direction would clear the input that was just applied. The dying runner still shows a
    // positive x afterwards, which proves that it was skipped.
    controller->moveCharacters(sg::SGPoint(0.0f, 0.0f));
    EXPECT_GT(dying->moveInput().x, 0.0f);
    controller->pushCharacters(sg::SGPoint(50.0f, 0.0f));
    // The push shows once a character is updated. With a step of zero no time passes, so the
    // living runner moves by exactly the 50 points pushed.
    alive->update(0.0f);
    dying->update(0.0f);
    EXPECT_FLOAT_EQ(alive->getPositionX(), tracked.x + 50.0f);
    EXPECT_FLOAT_EQ(dying->getPositionX(), dyingX);

    // placeCharacters puts every one at the point.
    controller->placeCharacters(sg::SGPoint(400.0f, 500.0f));
    EXPECT_FLOAT_EQ(alive->getPositionX(), 400.0f);
    EXPECT_FLOAT_EQ(dying->getPositionY(), 500.0f);

    // Once the living one dies and both are removed, the last tracked point stays.
    const sg::SGPoint last = controller->trackedPoint();
    // Killing leaves no active character at once, although both runners stay listed while they
    // die. They leave the list when their state becomes removed, which is set by hand below.
    controller->killCharacters();
    EXPECT_FALSE(controller->hasActiveCharacter());
    alive->setState(KXPObjectStateRemoved);
    dying->setState(KXPObjectStateRemoved);
    EXPECT_TRUE(controller->characterList().empty());
    EXPECT_FLOAT_EQ(controller->trackedPoint().x, last.x);
    EXPECT_FLOAT_EQ(controller->trackedPoint().y, last.y);
    EXPECT_EQ(controller->charactersBounds().size.width, 0.0f);
    // The lives of the run are still counted on the health of the runner that died.
    const std::shared_ptr<KXModelComponentHealth> health = controller->characterHealth();
    ASSERT_TRUE(health);
    // Both sides are cast to the same base type so that the pointers can be compared. The health
    // must belong to the runner's own model and not to a copy.
    EXPECT_EQ(std::static_pointer_cast<KXModel>(health->parent()), std::static_pointer_cast<KXModel>(runnerAsset()));

    // After a reset the controller waits for its first character again.
    controller->reset();
    // True with an empty list: after a reset, having no character yet is not the same as having
    // lost the last one. The tracked point returns to 0 while the health object is kept.
    EXPECT_TRUE(controller->hasActiveCharacter());
    EXPECT_FLOAT_EQ(controller->trackedPoint().x, 0.0f);
    EXPECT_EQ(controller->characterHealth(), health);
}

TEST_F(InputCharactersTest, InitialTrackedPointIsTheStartSectionsCharacter)
{
    // Over one world's sections: World1's hero.
    const sg::SGPoint start =
        KXPInputController::initialTrackedPoint(character_test::named<KXModelScreenScene>("World1")->levelSections());
    EXPECT_FLOAT_EQ(start.x, 200.0f);
    EXPECT_FLOAT_EQ(start.y, 200.0f);
    // Over the whole store: the mean of every world's start, the Gallery's further right.
    const sg::SGPoint every = controller->initialTrackedPoint();
    EXPECT_GT(every.x, 200.0f);
    EXPECT_FLOAT_EQ(every.y, 200.0f);
}

} // namespace

namespace {

// A component that subscribes itself to input codes.
class ListeningComponent : public KXComponent {
public:
    // Goes through the component's own subscription call, which remembers the controller used, so
    // that the component can leave it when it is destroyed.
    void listen(int code) { subscribeToInput(code, [this](sg::SGObject*) { ++heard; }, 0); }
    int heard = 0;
};

// Uses no fixture, so it clears the static current controller itself at the start and leaves none
// behind at the end.
TEST(InputComponentSubscriptionTest, AComponentLeavesTheControllerItSubscribedToAndNoOther)
{
    KXPInputController::purge();
    auto* first = new KXPInputController();
    auto* component = new ListeningComponent();
    component->listen(KXPInputActionJump);
    // A second subscription to the same code is kept as a separate entry, so a single jump press
    // raises the counter by 2.
    component->listen(KXPInputActionJump);
    component->listen(KXPInputActionPressed);
    EXPECT_EQ(first->subscriptionCount(component), 3);
    first->actionPressed(KXPInputActionJump, nullptr);
    EXPECT_EQ(component->heard, 2);

    // A newer controller is current; the component still goes to the one it subscribed to.
    auto* second = new KXPInputController();
    // Made directly on the second controller, without the component knowing. Its release cleans up
    // only where it subscribed itself, so this entry has to survive; its callback is empty and
    // touches nothing of the component.
    second->subscribe(KXPInputActionJump, component, [](sg::SGObject*) {}, 0);
    component->release();
    EXPECT_EQ(first->subscriptionCount(component), 0);
    EXPECT_EQ(second->subscriptionCount(component), 1);
    EXPECT_EQ(KXPInputController::current(), second);
    first->release();

    // Subscribed to a controller that was purged since: nothing is created on the way out.
    auto* late = new ListeningComponent();
    late->listen(KXPInputActionShoot);
    KXPInputController::purge();
    // On its way out the component must look for its controller without creating one. Going
    // through shared() here would build a new controller, and the check below would find it.
    late->release();
    EXPECT_EQ(KXPInputController::current(), nullptr);
}

} // namespace
