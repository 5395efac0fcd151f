/*
 * Checks the jump, motor, move, rotation-mapper and slide components by attaching them to objects
 * in a small Box2D world with three floors. A test builds a model, turns it into a runtime
 * component on an owner, sends input through the shared controller and then runs frames. For jumps
 * and moves the input only raises a request, which a later frame turns into activity, while a
 * slide starts and ends inside the input call itself. An active jump, move or mapper pushes a
 * display state on its owner and takes it off when it ends, so many tests count those states.
 * Switch states are static and outlive a test, so the fixture clears them on both sides of each
 * one.
 */
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>
#include <utility>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeShape.h"
#include "description/models/components/KXModelComponentIsoJump.h"
#include "description/models/components/KXModelComponentMotor.h"
#include "description/models/components/KXModelComponentMove.h"
#include "description/models/components/KXModelComponentRotationMapper.h"
#include "description/models/components/KXModelComponentSlide.h"
#include "description/models/objects/KXModelObjectButtonControl.h"
#include "description/models/objects/KXModelObjectButtonSwitch.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "player/objects/KXComponentIsoJump.h"
#include "player/objects/KXComponentMotor.h"
#include "player/objects/KXComponentMove.h"
#include "player/objects/KXComponentRotationMapper.h"
#include "player/objects/KXComponentSlide.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/progress/KXSwitchStates.h"
#include "player/objects/KXObjectModelHolder.h"
#include "tests/player/objects/CharacterWorld.h"
#include "tests/player/objects/ObjectModels.h"

namespace {

using character_test::CharacterWorld;
using objects_test::set;
using objects_test::setText;

// Sets an attribute through its text form, as the editor's property lists do.
void setForm(KXModel& model, const char* key, std::initializer_list<std::pair<const char*, const char*>> entries)
{
    // A wrong key fails here and leaves only this helper, since ASSERT returns from the function
    // it stands in. The calling test runs on with the attribute unchanged, so its later failures
    // may only be a consequence of this one.
    KXBaseAttribute* attribute = model.attribute(key);
    ASSERT_NE(attribute, nullptr) << key;
    sg::SGDictionary* form = sg::SGDictionary::create();
    for (const auto& entry : entries) {
        // Entries are written key first, but setObject takes the value first and the key second,
        // hence the swapped order. Flags travel as text as well: "1" for isYEmpty marks the y axis
        // as not given.
        form->setObject(sg::SGString::create(entry.second), entry.first);
    }
    attribute->initWithDictionary(form);
}

template <class T>
std::shared_ptr<T> makeModel(const std::string& name)
{
    // The model is created by the shared controller, and the name is set right away because events
    // refer to controls by name: "kButton-Hop Button-0" answers only to a control whose model is
    // called "Hop Button".
    auto model = KXModelController::shared()->createModel<T>();
    model->setName(name);
    return model;
}

// An animation of one image piece lasting frames / 30 s.
std::shared_ptr<KXModelAnimation> pieceAnimation(int frames)
{
    auto animation = makeModel<KXModelAnimation>("");
    // The argument counts frames at 30 a second, so 36 gives 1.2 s and an animation with a
    // frameCount of 36, which the rotation mapper test relies on for its 10 degree steps.
    animation->setDuration(static_cast<float>(frames) / 30.0f);
    animation->addChild(KXModelController::shared()->createModel<KXModelObjectImage>(), true);
    return animation;
}

std::shared_ptr<KXModelPolygon> box(float w, float h)
{
    auto polygon = makeModel<KXModelPolygon>("");
    // Sizes are in points, and 20 points make one metre in the physics world. The slide's box of
    // 54 by 20 therefore becomes 2.7 m by 1 m.
    polygon->addRectangle(sg::SGSize(w, h), sg::SGPoint(0, 0), true);
    return polygon;
}

// A control node as a screen makes it: the control's model in a holder as its user object.
template <class T>
sg::SGNode* controlNode(const std::string& name)
{
    // The node is autoreleased, so callers must not release it. Its user object carries the model,
    // which is where the name and the kind of control come from when the node is passed as a
    // sender.
    auto* node = new sg::SGNode();
    node->autorelease();
    node->setUserObject(KXObjectModelHolder::create(makeModel<T>(name)));
    return node;
}

// Calls a function from inside the world step (pre-solve of every touching contact), once.
class StepProbe : public KXPContactListener {
public:
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override
    {
        // The normal contact handling runs first, so a world with the probe installed still
        // behaves like one with the usual listener.
        KXPContactListener::PreSolve(contact, oldManifold);
        if (action) {
            // The action is moved out and cleared before it runs. A step can report several
            // touching contacts, and each would otherwise run it again. The explicit null is
            // needed because a moved-from std::function has no specified content.
            auto run = std::move(action);
            action = nullptr;
            run();
        }
    }
    // Empty means nothing is pending. A test sets it just before the step in which it should fire.
    std::function<void()> action;
};

class MovementComponentsTest : public ::testing::Test, protected CharacterWorld {
protected:
    void SetUp() override
    {
        // The world has to exist before the floors can be placed in it. Clearing the switch states
        // keeps a switch left on or off by an earlier test from changing how a new component
        // starts.
        setUp();
        KXSwitchStates::clear();
        for (const char* floor : {"Floor 1", "Floor 2", "Floor 3"}) {
            placeUnit(floor);
        }
    }
    void TearDown() override
    {
        KXSwitchStates::clear();
        tearDown();
    }

    // A sample enemy made a dynamic body, resting on the first floor.
    KXPObjectAsset* placeMover(float x = 300.0f)
    {
        const sg::SGPoint at(x, 140.0f);
        KXPObjectAsset* mover = placeUnit("Foe", &at);
        // The placed unit is switched to a dynamic body because a static one ignores gravity and
        // velocity, which the jump, motor and move tests depend on. At 300, 140 points it starts
        // 15 m across and 7 m up.
        mover->getBody()->SetType(b2_dynamicBody);
        mover->wakeUp();
        return mover;
    }

    template <class T>
    T* attach(KXPObjectAsset* owner, const std::shared_ptr<KXModelComponent>& model)
    {
        // The factory picks the runtime class from the model, and the cast checks that it is the
        // one the test wants. EXPECT is used because ASSERT cannot return from a function with a
        // result, so a mismatch yields null after the component has already been added to the
        // owner. Input already held at this moment may raise a request during the call.
        KXComponent* component = KXComponent::create(model);
        auto* typed = dynamic_cast<T*>(component);
        EXPECT_NE(typed, nullptr);
        owner->addComponent(component);
        return typed;
    }

    static std::shared_ptr<KXModelComponentIsoJump> isoJumpModel(const char* event, float count)
    {
        auto model = makeModel<KXModelComponentIsoJump>("Hop");
        // The event text chooses the trigger. "kButton-name-0" jumps when the named button goes
        // down, "kButton-name-1" when it is let go, and "kSwipe-2" on an upward swipe. The count
        // limits the jumps made before landing, so 2 allows one more in the air.
        setText(*model, "Event", event);
        set<KXAttributePoint>(*model, "Jump Velocity", sg::SGPoint(0, 10));
        set<KXAttributePoint>(*model, "Jump Gravity", sg::SGPoint(0, 2));
        set<KXAttributeFloat>(*model, "Jump Speed", 30.0f);
        set<KXAttributeFloat>(*model, "Jump Duration", 5.0f);
        set<KXAttributeFloat>(*model, "Jump Timeout", 0.1f);
        set<KXAttributeFloat>(*model, "Jump Count", count);
        set<KXAttributeAnimation>(*model, "Animation", pieceAnimation(10));
        return model;
    }
};

TEST_F(MovementComponentsTest, FactoryMakesTheRuntimeComponentOfEachMovementModel)
{
    const std::vector<std::pair<std::shared_ptr<KXModelComponent>, const std::type_info*>> kinds = {
        {KXModelComponentMotor::create(), &typeid(KXComponentMotor)},
        {KXModelComponentIsoJump::create(), &typeid(KXComponentIsoJump)},
        {KXModelComponentSlide::create(), &typeid(KXComponentSlide)},
        {KXModelComponentMove::create(), &typeid(KXComponentMove)},
        {KXModelComponentRotationMapper::create(), &typeid(KXComponentRotationMapper)},
    };
    for (const auto& kind : kinds) {
        KXComponent* made = KXComponent::create(kind.first);
        ASSERT_NE(made, nullptr) << kind.first->className();
        // typeid on the dereferenced pointer compares the exact dynamic type, so a subclass or a
        // plain base component would fail where a dynamic_cast would pass.
        EXPECT_EQ(typeid(*made), *kind.second);
        EXPECT_EQ(made->model(), kind.first);
        EXPECT_FALSE(made->isActive());
        // These components are never given to an owner, so the test has to delete them itself.
        delete made;
    }
}

TEST_F(MovementComponentsTest, IsoJumpFromItsButtonLiftsTheOverlayAndLandsWithMultiJumps)
{
    frames(1);
    KXPObjectAsset* owner = placeMover();
    auto* jump = attach<KXComponentIsoJump>(owner, isoJumpModel("kButton-Hop Button-0", 2.0f));
    ASSERT_TRUE(jump && jump->jumpAnimation());
    frames(30);
    sg::SGNode* button = controlNode<KXModelObjectButtonControl>("Hop Button");
    sg::SGNode* stranger = controlNode<KXModelObjectButtonControl>("Other");
    sg::SGNode* swipe = controlNode<KXModelObjectButtonSwitch>("Other Switch");

    // Only the named control counts; a null sender never does.
    for (sg::SGNode* sender : {static_cast<sg::SGNode*>(nullptr), stranger, swipe}) {
        // Press and release are both sent before the check, so a foreign sender must not raise a
        // request by either route. The list covers no sender, a control with another name and a
        // switch with another name.
        controller->buttonActionPressed(sender);
        controller->buttonActionReleased(sender);
        EXPECT_FALSE(jump->isJumpRequested());
    }
    const b2Vec2 bodyAt = owner->getBody()->GetPosition();
    controller->buttonActionPressed(button);
    EXPECT_TRUE(jump->isJumpRequested());
    // The press only records the request. The next frame starts the jump, pushes its animation as
    // the owner's display state and makes the owner itself inactive.
    frame();
    EXPECT_TRUE(jump->isJumping());
    EXPECT_TRUE(jump->isActive());
    EXPECT_FALSE(owner->isActive());
    EXPECT_EQ(owner->currentDisplayNode(), jump->jumpAnimation());
    frames(5);
    // The height is read from the animation node, not from the body: the jump is drawn by raising
    // the overlay in points while the body stays on the floor.
    const float lifted = jump->jumpAnimation()->getPositionY();
    EXPECT_GT(lifted, 10.0f);
    // The body stays where it was.
    EXPECT_NEAR(owner->getBody()->GetPosition().y, bodyAt.y, 0.05f);

    // A second press in the air jumps again; a third does nothing.
    controller->buttonActionReleased(button);
    controller->buttonActionPressed(button);
    // The jump count is 2, so this press starts another jump and stacks a second display state
    // over the first. The same release and press afterwards must leave both numbers at 2.
    frame();
    EXPECT_EQ(jump->jumpsDone(), 2);
    EXPECT_EQ(owner->displayStateCount(), 2u);
    controller->buttonActionReleased(button);
    controller->buttonActionPressed(button);
    frame();
    EXPECT_EQ(jump->jumpsDone(), 2);
    EXPECT_EQ(owner->displayStateCount(), 2u);

    // Lands: both overlays gone, back on the ground and active, idle.
    ASSERT_GE(runUntil([&] { return !jump->isJumping(); }, 300), 0);
    // Landing has to take off one state for each jump made, two here. A state left behind would
    // keep the jump's look over the idle owner.
    EXPECT_EQ(owner->displayStateCount(), 0u);
    EXPECT_EQ(jump->jumpAnimation()->getPositionY(), 0.0f);
    EXPECT_FALSE(jump->jumpAnimation()->isVisible());
    EXPECT_TRUE(owner->isActive());
    EXPECT_EQ(owner->getState(), KXPObjectStateIdle);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(MovementComponentsTest, IsoJumpModesSwapPressAndReleaseOrListenToSwipes)
{
    KXPObjectAsset* owner = placeMover();
    // Three components share one owner to compare triggers. Mode 1 must ignore the press and
    // answer the release, "kSwipe-2" must subscribe once to the upward swipe, and "kSwipe-7"
    // matches no action and must subscribe to nothing.
    auto* inverted = attach<KXComponentIsoJump>(owner, isoJumpModel("kButton-Hop Button-1", 1.0f));
    auto* swiped = attach<KXComponentIsoJump>(owner, isoJumpModel("kSwipe-2", 1.0f));
    auto* none = attach<KXComponentIsoJump>(owner, isoJumpModel("kSwipe-7", 1.0f));
    sg::SGNode* button = controlNode<KXModelObjectButtonControl>("Hop Button");

    controller->buttonActionPressed(button);
    EXPECT_FALSE(inverted->isJumpRequested());
    controller->buttonActionReleased(button);
    EXPECT_TRUE(inverted->isJumpRequested());
    EXPECT_EQ(controller->subscriptionCount(swiped), 1);
    EXPECT_EQ(controller->subscriptions(KXPInputActionSwipeUp).size(), 1u);
    EXPECT_EQ(controller->subscriptionCount(none), 0);
}

TEST_F(MovementComponentsTest, IsoJumpDeathInsideTheStepMovesTheBodyOnlyAfterIt)
{
    StepProbe probe;
    // The probe replaces the world's listener so that code can run while the world is locked.
    // Box2D does not allow bodies to be moved or fixtures to be made or destroyed in that phase.
    world->SetContactListener(&probe);
    KXPObjectAsset* owner = placeMover();
    auto* jump = attach<KXComponentIsoJump>(owner, isoJumpModel("kButton-Hop Button-0", 1.0f));
    frames(30);
    controller->buttonActionPressed(controlNode<KXModelObjectButtonControl>("Hop Button"));
    frames(6);
    ASSERT_TRUE(jump->isJumping());
    // Lift is in points and the body position in metres, so the expected end is bodyY plus lift
    // times 0.05. A lift of 40 points, for example, moves the body up by 2 m.
    const float lift = jump->jumpAnimation()->getPositionY();
    ASSERT_GT(lift, 0.0f);
    const float bodyY = owner->getBody()->GetPosition().y;

    // Starts false so that the later ASSERT proves two things: the probe really ran, and it ran
    // with the world locked.
    bool lockedThen = false;
    probe.action = [&] {
        lockedThen = world->IsLocked();
        owner->setState(KXPObjectStateDying);
    };
    // The world is stepped directly instead of through a frame, which lets the checks fall between
    // the step and the owner's next update. Dying ends the jump and removes its display state at
    // once, but the body has to wait.
    world->Step(character_test::kStep, 6, 6);
    ASSERT_TRUE(lockedThen);
    EXPECT_FALSE(jump->isJumping());
    EXPECT_EQ(owner->displayStateCount(), 0u);
    // The lift waits for the next update, outside the step.
    owner->update(character_test::kStep);
    EXPECT_NEAR(owner->getBody()->GetPosition().y, bodyY + lift * 0.05f, 0.05f);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
    // The probe is a local and is destroyed when the test body ends, before TearDown. The world
    // must be pointing at the fixture's own listener by then.
    world->SetContactListener(&listener);
}

TEST_F(MovementComponentsTest, IsoJumpWithoutVerticalSpeedEndsAtOnceAndNeverDividesByIt)
{
    KXPObjectAsset* owner = placeMover();
    auto model = isoJumpModel("kButton-Hop Button-0", 1.0f);
    // Overrides the upward speed of 10 that the helper set. With no speed there is no flight to
    // time, so one frame after the press the jump must be over, its state gone and the owner
    // active again.
    set<KXAttributePoint>(*model, "Jump Velocity", sg::SGPoint(0, 0));
    set<KXAttributeBool>(*model, "Syncronize Animation", true);
    auto* jump = attach<KXComponentIsoJump>(owner, model);
    controller->buttonActionPressed(controlNode<KXModelObjectButtonControl>("Hop Button"));
    frame();
    EXPECT_FALSE(jump->isJumping());
    EXPECT_EQ(owner->displayStateCount(), 0u);
    EXPECT_TRUE(owner->isActive());
}

TEST_F(MovementComponentsTest, MotorDrivesEveryFrameAndTheActionButtonMultipliesIt)
{
    KXPObjectAsset* owner = placeMover();
    auto model = makeModel<KXModelComponentMotor>("Engine");
    // The x axis is zero on purpose, meaning the motor leaves it alone: the body keeps its 3 m/s
    // sideways while y is driven at 5.
    set<KXAttributePoint>(*model, "Linear Velocity", sg::SGPoint(0, 5));
    set<KXAttributePoint>(*model, "Linear Multiplier", sg::SGPoint(2, 2));
    set<KXAttributeFloat>(*model, "Angular Multiplier", 2.0f);
    setText(*model, "Event", "kEventButton");
    auto* motor = attach<KXComponentMotor>(owner, model);
    owner->getBody()->SetLinearVelocity(b2Vec2(3, 0));
    owner->update(character_test::kStep);
    // A zero axis keeps the body's own speed.
    EXPECT_FLOAT_EQ(owner->getBody()->GetLinearVelocity().x, 3.0f);
    EXPECT_FLOAT_EQ(owner->getBody()->GetLinearVelocity().y, 5.0f);

    // The motor-joint codes leave the component alone; three action presses give 8 times.
    for (int code : {KXPInputActionMotorCW, KXPInputActionMotorCCW}) {
        controller->actionPressed(code, nullptr);
        controller->actionReleased(code, nullptr);
    }
    EXPECT_FLOAT_EQ(motor->linearVelocity().y, 5.0f);
    // Each press multiplies the motor's own speed by 2, so y goes 5, 10, 20, 40. The sender is
    // null because "kEventButton" listens to the plain action button, unlike the named "kButton"
    // events.
    for (int i = 0; i < 3; ++i) {
        controller->buttonActionPressed(nullptr);
        controller->buttonActionReleased(nullptr);
    }
    frame();
    // The motor writes the velocity during the owner's update. Updating once more after the frame
    // means no world step comes between that write and the check, so y can be compared with
    // exactly 40.
    owner->update(character_test::kStep);
    EXPECT_FLOAT_EQ(motor->linearVelocity().y, 40.0f);
    EXPECT_FLOAT_EQ(owner->getBody()->GetLinearVelocity().y, 40.0f);

    // A static body is left alone.
    owner->getBody()->SetType(b2_staticBody);
    // Box2D zeroes the velocity of a body made static, so reading 0 after an update shows that the
    // motor's 40 did not reach it.
    owner->update(character_test::kStep);
    EXPECT_FLOAT_EQ(owner->getBody()->GetLinearVelocity().y, 0.0f);
}

TEST_F(MovementComponentsTest, MoveBySwitchMultipliesTheBodySpeedUntilReleasedAndWaitsForAnIsoJump)
{
    KXPObjectAsset* owner = placeMover();
    auto model = makeModel<KXModelComponentMove>("Dash");
    setText(*model, "Event", "kSwitch-Switch-0");
    setText(*model, "Mathematical Operation", "kMultiply");
    set<KXAttributeBool>(*model, "Forced Switch Button", true);
    // Only x is given. Together with kMultiply the owner's sideways speed is taken times 2 when
    // the move starts, and the empty y axis is never written.
    setForm(*model, "Linear Velocity", {{"value", "{2, 0}"}, {"isXEmpty", "0"}, {"isYEmpty", "1"}});
    ASSERT_TRUE(model->hasLinearVelocityX());
    ASSERT_FALSE(model->hasLinearVelocityY());
    auto* move = attach<KXComponentMove>(owner, model);
    auto* jump = attach<KXComponentIsoJump>(owner, isoJumpModel("kButton-Hop Button-0", 1.0f));
    sg::SGNode* toggle = controlNode<KXModelObjectButtonSwitch>("Switch");
    // This state belongs to a separate, unnamed switch, not to the one that triggers the move. It
    // is held by reference so that the test can see an activation change it and a deactivation
    // leave it.
    bool& switchState = KXSwitchStates::state(KXModelController::shared()->createModel<KXModelObjectButtonSwitch>().get());
    frames(30);

    // Pressed while the owner is in the air: the activation waits for the landing.
    controller->buttonActionPressed(controlNode<KXModelObjectButtonControl>("Hop Button"));
    frame();
    ASSERT_TRUE(jump->isJumping());
    controller->buttonActionPressed(toggle);
    // The request stays pending while the jump holds the owner, so the frame leaves the move
    // inactive but still requested. Dropping the request here would lose a press made in the air.
    frame();
    EXPECT_FALSE(move->isActive());
    EXPECT_TRUE(move->isActivateRequested());
    ASSERT_GE(runUntil([&] { return move->isActive(); }, 300), 0);
    EXPECT_FALSE(jump->isJumping());
    EXPECT_TRUE(switchState) << "an activation inverts every switch state";
    EXPECT_FALSE(owner->isActive());
    EXPECT_EQ(owner->currentDisplayPriority(), KXPDisplayPriorityMove);

    // x doubled at activation and kept; y left to gravity.
    owner->getBody()->SetLinearVelocity(b2Vec2(7, 0));
    // The speed is worked out once, at activation. The body has just been given 7 m/s, and after
    // ten frames its x must be back at the stored value, which shows that the move rewrites x
    // instead of doubling it again each frame.
    const float kept = move->velocity().x;
    frames(10);
    EXPECT_FLOAT_EQ(owner->getBody()->GetLinearVelocity().x, kept);
    // The owner may be standing on the floor, where y is close to zero, so the bound allows a
    // trace of upward speed and rules out only a real push.
    EXPECT_LT(owner->getBody()->GetLinearVelocity().y, 0.0f + 1e-3f);

    controller->buttonActionReleased(toggle);
    frame();
    EXPECT_FALSE(move->isActive());
    EXPECT_TRUE(owner->isActive());
    EXPECT_EQ(owner->displayStateCount(), 0u);
    EXPECT_TRUE(switchState) << "a deactivation leaves the switch states";
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(MovementComponentsTest, ComponentsMadeLaterCatchUpWithAHeldButtonAndASwitchTurnedOff)
{
    KXPObjectAsset* owner = placeMover();
    // The switch node is built by hand because the test needs the model itself: the stored state
    // is looked up by model, while the action is sent from the node.
    auto switchModel = makeModel<KXModelObjectButtonSwitch>("Switch");
    auto* toggle = new sg::SGNode();
    toggle->autorelease();
    toggle->setUserObject(KXObjectModelHolder::create(switchModel));
    sg::SGNode* hop = controlNode<KXModelObjectButtonControl>("Hop Button");
    sg::SGNode* other = controlNode<KXModelObjectButtonControl>("Other");
    auto moveModel = [](const char* event) {
        auto model = makeModel<KXModelComponentMove>("Look");
        setText(*model, "Event", event);
        return model;
    };

    // The hop button held, another pressed and let go, the switch turned off (as the switch button
    // does it: its state stored, then code 12).
    controller->buttonActionPressed(hop);
    controller->buttonActionPressed(other);
    controller->buttonActionReleased(other);
    // The state is stored before the action is sent, and components attached afterwards have to
    // start from the two together.
    KXSwitchStates::state(switchModel.get()) = false;
    controller->sendAction(toggle, KXPInputActionReleased, 0);

    // No input follows the attach, so a request can come only from what the controller remembers.
    // The hop button is still down and counts, while the other one was let go and does not.
    EXPECT_TRUE(attach<KXComponentIsoJump>(owner, isoJumpModel("kButton-Hop Button-0", 1.0f))->isJumpRequested());
    EXPECT_FALSE(attach<KXComponentIsoJump>(owner, isoJumpModel("kButton-Other-0", 1.0f))->isJumpRequested());
    EXPECT_TRUE(attach<KXComponentMove>(owner, moveModel("kSwitch-Switch-1"))->isActivateRequested())
        << "the off look shows from turning off to turning on again";
    EXPECT_FALSE(attach<KXComponentMove>(owner, moveModel("kSwitch-Switch-0"))->isActivateRequested());

    // Let go and turned on again: components made now stay at rest.
    controller->buttonActionReleased(hop);
    KXSwitchStates::state(switchModel.get()) = true;
    controller->sendAction(toggle, KXPInputActionPressed, 0);
    EXPECT_FALSE(attach<KXComponentIsoJump>(owner, isoJumpModel("kButton-Hop Button-0", 1.0f))->isJumpRequested());
    EXPECT_FALSE(attach<KXComponentMove>(owner, moveModel("kSwitch-Switch-1"))->isActivateRequested());
    EXPECT_FALSE(attach<KXComponentMove>(owner, moveModel("kSwitch-Switch-0"))->isActivateRequested())
        << "a switch on is at rest: its press is not replayed";

    // Off again, then a restart empties the switch states and resets the controller: at rest.
    controller->buttonActionPressed(hop);
    KXSwitchStates::state(switchModel.get()) = false;
    controller->sendAction(toggle, KXPInputActionReleased, 0);
    KXSwitchStates::clear();
    // The hop button is still held and the switch still off at this point. Clearing drops the
    // stored switch state and the reset drops the remembered input, so neither may be replayed to
    // a component made after a restart.
    controller->reset();
    EXPECT_FALSE(attach<KXComponentIsoJump>(owner, isoJumpModel("kButton-Hop Button-0", 1.0f))->isJumpRequested());
    EXPECT_FALSE(attach<KXComponentMove>(owner, moveModel("kSwitch-Switch-1"))->isActivateRequested());
}

TEST_F(MovementComponentsTest, MoveEndsByTimeoutAndOnlyAffectedContactsStartIt)
{
    const sg::SGPoint at(300.0f, 300.0f);
    KXPObjectAsset* owner = placeUnit("Foe", &at);
    owner->wakeUp();
    auto model = makeModel<KXModelComponentMove>("Push");
    setText(*model, "Event", "kEventCollision");
    // With this value a contact with another unit must not start the move, while one with the hero
    // must. Contacts are reported by calling beginContact directly, so neither object has to touch
    // the other.
    setText(*model, "Affected asset", "-2");
    set<KXAttributeFloat>(*model, "Timeout", 0.25f);
    setForm(*model, "Linear Velocity", {{"value", "{4, 1}"}, {"isXEmpty", "0"}, {"isYEmpty", "0"}});
    auto* move = attach<KXComponentMove>(owner, model);
    KXPObjectAsset* unit = placeMover(600.0f);

    owner->beginContact(unit, nullptr, false);
    EXPECT_FALSE(move->isActivateRequested());
    KXPObjectAssetCharacter* hero = placeHero();
    owner->beginContact(hero, nullptr, false);
    EXPECT_TRUE(move->isActivateRequested());
    frame();
    ASSERT_TRUE(move->isActive());
    // A static body: replaced velocity computed from its own, nothing written to it.
    EXPECT_FLOAT_EQ(move->velocity().x, 4.0f);
    // runUntil gives the number of frames taken, or a negative number when the limit of 30 passes.
    // The lower bound of 14 therefore fails both a move that ends too early for its 0.25 s and one
    // that never ends.
    EXPECT_GE(runUntil([&] { return !move->isActive(); }, 30), 14);
    EXPECT_FALSE(move->isActive());
}

TEST_F(MovementComponentsTest, RotationMapperPicksFramesByAngleAndKeepsTheNodeUnturned)
{
    struct Case {
        float degrees;
        int frame;
    };
    // With 36 frames each covers 10 degrees and fractions are cut off: 95 gives 9, and 725 is two
    // full turns plus 5, so 0. Negative angles count back from the total: -95 gives 36 - 9 = 27,
    // and -0.5 gives 36 - 0 = 36, the count itself.
    for (const Case& c : {Case{95.0f, 9}, Case{-95.0f, 27}, Case{725.0f, 0}, Case{-0.5f, 36}, Case{0.0f, 0}}) {
        EXPECT_EQ(KXComponentRotationMapper::frameForAngle(c.degrees, 36), c.frame) << c.degrees;
    }
    // A count of zero and an angle that is not a number both give frame 0, so neither a division
    // by zero nor an undefined conversion to int decides the result.
    EXPECT_EQ(KXComponentRotationMapper::frameForAngle(95.0f, 0), 0);
    EXPECT_EQ(KXComponentRotationMapper::frameForAngle(NAN, 36), 0);

    KXPObjectAsset* owner = placeMover();
    auto model = makeModel<KXModelComponentRotationMapper>("Roll");
    set<KXAttributeAnimation>(*model, "Animation", pieceAnimation(36));
    auto* mapper = attach<KXComponentRotationMapper>(owner, model);
    ASSERT_TRUE(mapper->animation());
    EXPECT_EQ(mapper->animation()->frameCount(), 36u);
    owner->update(0.0f);
    EXPECT_FALSE(mapper->isActive()) << "switched on only by a positive time step";
    frame();
    EXPECT_TRUE(mapper->isActive());
    EXPECT_EQ(owner->currentDisplayNode(), mapper->animation());
    // The body angle and the node rotation have opposite signs, hence 95 and -95. The chosen frame
    // already shows the turn, so after transformChanged the node must be back at 0 or the picture
    // would be turned twice.
    owner->getBody()->SetTransform(owner->getBody()->GetPosition(), 95.0f * KXPObjectAsset::kDegreesToRadians);
    owner->setRotation(-95.0f);
    owner->transformChanged();
    EXPECT_EQ(owner->getRotation(), 0.0f);

    // A spawner switches it off again.
    owner->setSpawning(true);
    // The spawning flag takes effect on the next frame, where the mapper goes inactive and removes
    // its display state.
    frame();
    EXPECT_FALSE(mapper->isActive());
    EXPECT_EQ(owner->displayStateCount(), 0u);
}

// Adds the slide model and fixture measurements to the movement fixture, whose world, floors and
// attach helper it reuses.
class SlideTest : public MovementComponentsTest {
protected:
    static std::shared_ptr<KXModelComponentSlide> slideModel()
    {
        auto model = makeModel<KXModelComponentSlide>("Slide");
        setText(*model, "Event", "kEventButton");
        set<KXAttributeShape>(*model, "Collision Shape", box(54, 20));
        set<KXAttributeAnimation>(*model, "Animation", pieceAnimation(10));
        return model;
    }

    static int fixtureCount(const b2Body* body)
    {
        int count = 0;
        for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            ++count;
        }
        return count;
    }

    static float fixtureHeight(const b2Fixture* fixture)
    {
        // A polygon has a single child, so index 0 covers it all. Box2D adds the polygon's small
        // skin radius of 0.01 m on each side, so a 1 m box measures about 1.02 m, which the
        // callers' tolerance of 0.05 allows.
        const b2AABB box = fixture->GetAABB(0);
        return box.upperBound.y - box.lowerBound.y;
    }
};

TEST_F(SlideTest, HeldSlideSwapsTheShapeAndTheReleaseRestoresIt)
{
    KXPObjectAssetCharacter* hero = placeHero();
    auto* slide = attach<KXComponentSlide>(hero, slideModel());
    ASSERT_GE(runUntil([&] { return hero->isGrounded(); }, 240), 0);
    b2Body* body = hero->getBody();
    // Measured before the slide, because the standing fixture is replaced during it and the
    // release has to bring back this height.
    const float standing = fixtureHeight(body->GetFixtureList());

    controller->buttonActionPressed(nullptr);
    ASSERT_TRUE(slide->isActive());
    b2Fixture* fixture = slide->slideFixture();
    ASSERT_NE(fixture, nullptr);
    // Box2D puts a new fixture at the head of the body's list. Being first with a count of 1 means
    // the slide's box took the place of the standing shape and was not added beside it.
    EXPECT_EQ(body->GetFixtureList(), fixture);
    EXPECT_EQ(fixtureCount(body), 1);
    EXPECT_NEAR(fixtureHeight(fixture), 1.0f, 0.05f);
    EXPECT_FALSE(hero->isActive());
    // A second press starts no second slide.
    controller->buttonActionPressed(nullptr);
    // The same pointer shows that the repeated press did not build another fixture, which would
    // also have lost track of the first.
    EXPECT_EQ(slide->slideFixture(), fixture);
    frame();
    EXPECT_TRUE(slide->animation()->isVisible());

    controller->buttonActionReleased(nullptr);
    EXPECT_FALSE(slide->isActive());
    EXPECT_EQ(slide->slideFixture(), nullptr);
    EXPECT_EQ(fixtureCount(body), 1);
    EXPECT_NEAR(fixtureHeight(body->GetFixtureList()), standing, 0.05f);
    EXPECT_TRUE(hero->isActive());
    frames(10);
    EXPECT_FALSE(slide->animation()->isVisible());
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(SlideTest, SlideShowsInFrontOfTheOwnersOwnLookMadeAfterIt)
{
    KXPObjectAssetCharacter* hero = placeHero();
    auto* slide = attach<KXComponentSlide>(hero, slideModel());
    // The owner's own look, added after the slide's animation at the same depth, as a unit adds it.
    auto* look = new sg::SGNode();
    hero->addChild(look, slide->animation()->getZOrder());
    // The parent holds its own reference after addChild, so the one from new is given up and the
    // pointer stays valid for the comparison below.
    look->release();
    ASSERT_GE(runUntil([&] { return hero->isGrounded(); }, 240), 0);

    controller->buttonActionPressed(nullptr);
    ASSERT_TRUE(slide->isActive());
    // Puts the child array in drawing order before indices are compared. At equal depth the later
    // arrival is drawn on top, which would be the look unless the slide moves its animation
    // forward when it starts.
    hero->sortAllChildren();
    const sg::SGArray* children = hero->getChildren();
    EXPECT_LT(children->indexOfObject(look), children->indexOfObject(slide->animation())) << "drawn after the look";
    controller->buttonActionReleased(nullptr);
}

TEST_F(SlideTest, SlideReplacedMeanwhileIsNotDestroyedTwiceAndABodilessOwnerIsSafe)
{
    KXPObjectAssetCharacter* hero = placeHero();
    auto* slide = attach<KXComponentSlide>(hero, slideModel());
    frames(30);
    controller->buttonActionPressed(nullptr);
    ASSERT_NE(slide->slideFixture(), nullptr);
    // An overlay swaps the first fixture while sliding.
    auto overlay = box(30, 30);
    // The overlay's shape replaces the slide's fixture, so the slide no longer owns what is on the
    // body. Its release must not destroy that old fixture again, and the body must end with
    // exactly one.
    hero->pushDisplayState(KXPDisplayPriorityMove, nullptr, overlay);
    controller->buttonActionReleased(nullptr);
    EXPECT_EQ(fixtureCount(hero->getBody()), 1);
    hero->popDisplayState(KXPDisplayPriorityMove, nullptr, overlay);
    frames(5);
    EXPECT_EQ(fixtureCount(hero->getBody()), 1);

    // This owner is created straight from its model and never given a body. The slide then has no
    // fixture to swap, yet must still switch on with the press and off with the release.
    KXPObjectAsset* bodiless = KXPObjectAsset::create(character_test::named<KXModelObjectAssetUnit>("Foe"));
    layer->addChild(bodiless);
    auto* other = attach<KXComponentSlide>(bodiless, slideModel());
    controller->buttonActionPressed(nullptr);
    EXPECT_TRUE(other->isActive());
    controller->buttonActionReleased(nullptr);
    EXPECT_FALSE(other->isActive());
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(SlideTest, SlidingCharacterKeepsTheCharacterFilterSoAnotherFallsThroughIt)
{
    KXPObjectAssetCharacter* low = placeHero();
    auto* slide = attach<KXComponentSlide>(low, slideModel());
    ASSERT_GE(runUntil([&] { return low->isGrounded(); }, 240), 0);
    controller->buttonActionPressed(nullptr);
    ASSERT_NE(slide->slideFixture(), nullptr);
    // In Box2D two fixtures with the same negative group never collide, whatever their category
    // and mask bits. The slide's new fixture has to carry these values itself, since a default
    // filter would let other characters land on it.
    const b2Filter filter = slide->slideFixture()->GetFilterData();
    EXPECT_EQ(filter.categoryBits, 2);
    EXPECT_EQ(filter.maskBits, 1);
    EXPECT_EQ(filter.groupIndex, -1);
    EXPECT_FALSE(slide->slideFixture()->IsSensor());

    // Another character dropped onto the sliding one lands on the floor, through it.
    const sg::SGPoint above(low->getPositionX(), low->getPositionY() + 80.0f);
    KXPObjectAssetCharacter* high = placeHero(&above);
    frames(120);
    // The drop began 80 points higher, so ending within 20 points shows that the second character
    // passed through the first. The margin leaves room for the different shapes of a standing and
    // a sliding character.
    EXPECT_NEAR(high->getPositionY(), low->getPositionY(), 20.0f);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

} // namespace
