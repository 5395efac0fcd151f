#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "description/attributes/KXAttributeBool.h"
#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/components/KXModelComponentCharacterGameplaySettings.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPCharacterBulletSpawner.h"
#include "tests/player/objects/CharacterWorld.h"

namespace {

using character_test::CharacterWorld;
using character_test::named;
using character_test::StateProbe;

class CharacterPhysicsTest : public ::testing::Test, protected CharacterWorld {
protected:
    void SetUp() override { setUp(); }
    void TearDown() override { tearDown(); }

    // Sets a flag of the runner's gameplay component before a character is made.
    static void setRunnerFlag(const char* name, bool value)
    {
        auto gameplay = named<KXModelComponentCharacterGameplaySettings>("Runner Gameplay");
        ASSERT_TRUE(gameplay);
        auto* attribute = dynamic_cast<KXAttributeBool*>(gameplay->attribute(name));
        ASSERT_NE(attribute, nullptr) << name;
        attribute->setValue(value, true);
    }
};

// Counts the contact calls an asset receives from one partner.
struct ContactCounter {
    KXPObjectAsset* partner = nullptr;
    int calls = 0;
    void attach(KXPObjectAsset* asset)
    {
        asset->addListener(KXPAssetListenerOnContact, this, [this](KXPObjectAsset*, KXPObjectAsset* other) {
            calls += other == partner ? 1 : 0;
        });
    }
};

TEST_F(CharacterPhysicsTest, RunnerLandsJumpsOnCodeFiveAndDiesOfTheEnemy)
{
    KXPObjectAsset* floor = placeUnit("Floor 1");
    KXPObjectAsset* floor2 = placeUnit("Floor 2");
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(floor && floor2 && hero);
    auto* probe = new StateProbe();
    hero->addComponent(probe);

    // The factory handed it to the controller; the body is dynamic, filtered as a character.
    ASSERT_EQ(controller->characterList(), std::vector<KXPObjectAssetCharacter*>{hero});
    ASSERT_NE(hero->getBody(), nullptr);
    EXPECT_EQ(hero->getBody()->GetType(), b2_dynamicBody);
    const b2Filter filter = hero->getBody()->GetFixtureList()->GetFilterData();
    EXPECT_EQ(filter.categoryBits, 2);
    EXPECT_EQ(filter.maskBits, 1);
    EXPECT_EQ(filter.groupIndex, -1);

    // Falls onto the platform (top at 96 points) and lands: grounded, idle, resting on it.
    const float floorTop = floor->getPositionY() + 16.0f;
    ASSERT_GE(runUntil([&] { return hero->isGrounded(); }, 240), 0);
    EXPECT_EQ(hero->getState(), KXPObjectStateIdle);
    EXPECT_EQ(hero->jumpCount(), 0);
    frames(30);
    EXPECT_NEAR(hero->getPositionY(), floorTop + 27.0f, 3.0f);
    EXPECT_TRUE(hero->isGrounded());
    const float restingY = hero->getPositionY();
    EXPECT_FLOAT_EQ(controller->trackedPoint().y, restingY);

    // Code 5 through the controller: jumping, rising, then down on the platform again.
    controller->actionPressed(KXPInputActionJump, nullptr);
    EXPECT_EQ(hero->getState(), KXPObjectStateJumping);
    EXPECT_TRUE(hero->stateBits() & KXPCharacterJumpForce);
    frame();
    EXPECT_FALSE(hero->isGrounded());
    EXPECT_GT(hero->getBody()->GetLinearVelocity().y, 0.0f);
    float peak = restingY;
    const int flight = runUntil(
        [&] {
            peak = std::max(peak, hero->getPositionY());
            return hero->isGrounded() && hero->getBody()->GetLinearVelocity().y <= 0.0f;
        },
        600);
    controller->actionReleased(KXPInputActionJump, nullptr);
    ASSERT_GT(flight, 0);
    EXPECT_GT(peak, restingY + 20.0f);
    EXPECT_NEAR(hero->getPositionY(), restingY, 3.0f);
    EXPECT_EQ(hero->jumpCount(), 0);

    // An enemy on the platform ahead; moving right runs into it, its damage reaches the health
    // component, and the runner dies (state 4), then leaves the game (it has no death animation).
    const sg::SGPoint enemyAt(hero->getPositionX() + 80.0f, floorTop + 22.0f);
    KXPObjectAsset* enemy = placeUnit("Foe", &enemyAt);
    ASSERT_TRUE(enemy);
    KXComponentHealth* health = hero->findHealth();
    ASSERT_NE(health, nullptr);
    EXPECT_GT(health->hitPoints(), 0);
    hero->retain();
    controller->actionPressed(KXPInputActionMoveRight, nullptr);
    EXPECT_TRUE(hero->moveInput().equals(sg::SGPoint(1.0f, 0.0f)));
    ASSERT_GE(runUntil([&] { return hero->getState() >= KXPObjectStateDying; }, 300), 0);
    EXPECT_EQ(health->hitPoints(), 0);
    EXPECT_NE(std::find(probe->states.begin(), probe->states.end(), KXPObjectStateDying), probe->states.end());
    EXPECT_EQ(probe->states.back(), KXPObjectStateRemoved);
    EXPECT_TRUE(controller->characterList().empty());
    EXPECT_FALSE(controller->hasActiveCharacter());
    hero->release();

    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(CharacterPhysicsTest, WithADeathAnimationTheRunnerStaysDying)
{
    giveRunnerDeathAnimation();
    placeUnit("Floor 1");
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(hero);
    ASSERT_GE(runUntil([&] { return hero->isGrounded(); }, 240), 0);
    const sg::SGPoint enemyAt(hero->getPositionX() + 60.0f, hero->getPositionY() - 5.0f);
    placeUnit("Foe", &enemyAt);
    controller->actionPressed(KXPInputActionMoveRight, nullptr);
    ASSERT_GE(runUntil([&] { return hero->getState() == KXPObjectStateDying; }, 300), 0);
    frames(30);
    EXPECT_EQ(hero->getState(), KXPObjectStateDying);
    ASSERT_NE(hero->deathAnimation(), nullptr);
    EXPECT_TRUE(hero->deathAnimation()->isVisible());
    // Dying: still in the controller, no longer steerable or tracked, no way back but removal.
    EXPECT_EQ(controller->characterList().size(), 1u);
    EXPECT_FALSE(controller->hasActiveCharacter());
    hero->setState(KXPObjectStateIdle);
    hero->setState(KXPObjectStateDying);
    EXPECT_EQ(hero->getState(), KXPObjectStateDying);
    hero->setState(KXPObjectStateRemoved);
    EXPECT_EQ(hero->getState(), KXPObjectStateRemoved);
    EXPECT_TRUE(controller->characterList().empty());
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

// Kept on purpose: while the runner stands on the ground, the probe calls the ground's contact
// operation every frame (the world reports the contact once).
TEST_F(CharacterPhysicsTest, GroundProbeCallsBeginContactEveryGroundedFrame)
{
    KXPObjectAsset* floor = placeUnit("Floor 1");
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(floor && hero);
    ContactCounter counter;
    counter.partner = hero;
    counter.attach(floor);
    ASSERT_GE(runUntil([&] { return hero->isGrounded(); }, 240), 0);
    const int before = counter.calls;
    frames(20);
    EXPECT_GE(counter.calls - before, 20);
    EXPECT_TRUE(hero->isGrounded());
}

// What the probe stands on: a decoration hears the probe but never lands the runner; an object that
// destroys on collision is not even reported.
TEST_F(CharacterPhysicsTest, GroundProbeLandsOnlyOnCollidingNonDecorations)
{
    const struct {
        const char* what;
        int objectType;
        int destroyKind;
        bool lands;
        bool probeCalls;
    } cases[] = {
        {"platform", kPlatformObjectType, kDestroyNo, true, true},
        {"decoration", kDecorationObjectType, kDestroyNo, false, true},
        {"destroys on collision", kPlatformObjectType, kDestroyCollision, false, false},
        {"destroys everything", kPlatformObjectType, kDestroyAllCollision, false, false},
    };
    std::vector<KXPObjectAssetCharacter*> heroes;
    std::vector<std::unique_ptr<ContactCounter>> counters;
    float x = 200.0f;
    for (const auto& item : cases) {
        const sg::SGPoint floorAt(x, 80.0f);
        KXPObjectAsset* floor = placeUnit("Floor 1", &floorAt);
        ASSERT_TRUE(floor);
        floor->setObjectType(item.objectType);
        floor->setDestroyKind(item.destroyKind);
        const sg::SGPoint heroAt(x, 200.0f);
        KXPObjectAssetCharacter* hero = placeHero(&heroAt);
        ASSERT_TRUE(hero);
        // Damage from the floor is beside the point here.
        hero->addActivePowerup(hero);
        auto counter = std::make_unique<ContactCounter>();
        counter->partner = hero;
        counter->attach(floor);
        heroes.push_back(hero);
        counters.push_back(std::move(counter));
        x += 1000.0f;
    }
    frames(120);
    for (std::size_t i = 0; i < heroes.size(); ++i) {
        const int before = counters[i]->calls;
        frames(10);
        EXPECT_EQ(heroes[i]->isGrounded(), cases[i].lands) << cases[i].what;
        EXPECT_EQ(counters[i]->calls - before >= 10, cases[i].probeCalls) << cases[i].what;
        // It still stands on it: the world collides with it either way.
        EXPECT_NEAR(heroes[i]->getPositionY(), 96.0f + 27.0f, 3.0f) << cases[i].what;
    }
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

// Box2D aborts on a ray of no length or with a non-finite end: such a probe finds nothing instead.
TEST_F(CharacterPhysicsTest, GroundProbeNeverCastsABrokenRay)
{
    placeUnit("Floor 1");
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(hero);
    ASSERT_GE(runUntil([&] { return hero->isGrounded(); }, 240), 0);
    settings->setGroundThreshold(std::numeric_limits<float>::quiet_NaN());
    frames(5);
    EXPECT_FALSE(hero->isGrounded());
    settings->setGroundThreshold(std::numeric_limits<float>::infinity());
    frames(5);
    EXPECT_FALSE(hero->isGrounded());
    settings->setGroundThreshold(0.2f);
    frames(5);
    EXPECT_TRUE(hero->isGrounded());
}

TEST_F(CharacterPhysicsTest, JumpLimitsAndFirstJumpVelocity)
{
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(hero);
    settings->setUpForce(sg::SGPoint(0.0f, 5.0f));
    settings->setCharacterFriction(sg::SGPoint(1.0f, 1.0f));

    const struct {
        float moveSpeedY;
        float expected;
    } velocities[] = {{0.0f, 10.0f}, {6.0f, 6.0f}};
    for (const auto& item : velocities) {
        settings->setMoveSpeed(27.0f, item.moveSpeedY);
        hero->getBody()->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        hero->releaseJump();
        hero->land(true);
        settings->setUpForceCounter(0.0f);
        hero->jump();
        // 5 set, then 5 added as impulse, clamped by a positive move speed.
        hero->update(character_test::kStep);
        EXPECT_FLOAT_EQ(hero->getBody()->GetLinearVelocity().y, item.expected) << item.moveSpeedY;
    }

    // Counter 2: a third jump before landing is refused; 0 counts nothing.
    hero->land(false);
    hero->land(true);
    settings->setUpForceCounter(2.0f);
    hero->jump();
    hero->jump();
    EXPECT_EQ(hero->jumpCount(), 2);
    hero->jump();
    EXPECT_EQ(hero->jumpCount(), 2);
    settings->setUpForceCounter(0.0f);
    hero->jump();
    EXPECT_EQ(hero->jumpCount(), 3);

    // Jumps only from the ground, but one may start in the air after walking off a ledge.
    settings->setUpForceFromGround(true);
    hero->land(false);
    hero->land(true);
    hero->land(false);
    hero->jump();
    EXPECT_EQ(hero->jumpCount(), 1);
    hero->jump();
    EXPECT_EQ(hero->jumpCount(), 1);
}

// With one jump allowed ("Jump Counter" 1), a press and release within one frame (a tap) rises as
// high as the shortest press (released one frame later), and landing gives the jump back: the next
// press jumps. So does a weak push shorter than a frame that barely lifts the runner.
TEST_F(CharacterPhysicsTest, ATapJumpsAsTheShortestPressAndNeverLocksTheJump)
{
    KXPObjectAsset* floor = placeUnit("Floor 1");
    KXPObjectAsset* floor2 = placeUnit("Floor 2");
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(floor && floor2 && hero);
    ASSERT_GE(runUntil([&] { return hero->isGrounded(); }, 240), 0);
    frames(30);
    settings->setUpForceCounter(1.0f);
    const float duration = settings->upForceDuration();
    const sg::SGPoint force = settings->upForce();
    const float restingY = hero->getPositionY();

    auto press = [&] { controller->actionPressed(KXPInputActionJump, nullptr); };
    auto release = [&] { controller->actionReleased(KXPInputActionJump, nullptr); };
    // The highest the runner comes within the frames.
    auto peakWithin = [&](int count) {
        float peak = hero->getPositionY();
        for (int i = 0; i < count; ++i) {
            frame();
            peak = std::max(peak, hero->getPositionY());
        }
        return peak - restingY;
    };

    press();
    frame();
    release();
    const float shortestRise = peakWithin(120);
    ASSERT_GT(shortestRise, 5.0f);
    ASSERT_EQ(hero->jumpCount(), 0);

    const struct {
        const char* name;
        float duration;
        sg::SGPoint force;
    } cases[] = {{"a tap", duration, force}, {"a tap of a weak push shorter than a frame", 0.0f, {0.0f, 0.5f}}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        settings->setUpForceDuration(item.duration);
        settings->setUpForce(item.force);
        press();
        release();
        const float rise = peakWithin(120);
        if (item.duration > 0.0f) {
            EXPECT_NEAR(rise, shortestRise, 0.5f);
        }
        EXPECT_TRUE(hero->isGrounded());
        EXPECT_EQ(hero->jumpCount(), 0) << "landing gave the jump back";

        settings->setUpForceDuration(duration);
        settings->setUpForce(force);
        press();
        EXPECT_EQ(hero->jumpCount(), 1);
        EXPECT_TRUE(hero->stateBits() & KXPCharacterJumpForce) << "the next press jumps";
        frames(10);
        release();
        EXPECT_GT(peakWithin(120), shortestRise);
        EXPECT_EQ(hero->jumpCount(), 0);
    }
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

// Every jump counts until the runner lands again, however short its press: a tap (pressed and released
// in one frame), a press of one frame or one held three frames. Each press comes 15 frames after the
// one before, with the runner well up in the air; "Jump Counter" is the number of jumps allowed
// before landing (0: any number).
TEST_F(CharacterPhysicsTest, EveryJumpCountsUntilTheRunnerLandsHoweverShortItsPress)
{
    KXPObjectAsset* floor = placeUnit("Floor 1");
    KXPObjectAsset* floor2 = placeUnit("Floor 2");
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(floor && floor2 && hero);
    auto landed = [&] { return hero->isGrounded() && hero->getBody()->GetLinearVelocity().y <= 0.0f; };

    enum Press { kTap = 0, kOneFrame = 1, kHeldThree = 3 };
    const struct {
        float counter;
        std::vector<Press> presses;
        // Per press: y when it started a jump, n when it was refused.
        std::string jumps;
    } cases[] = {
        {1.0f, {kTap, kTap}, "yn"},
        {1.0f, {kOneFrame, kTap}, "yn"},
        {1.0f, {kTap, kOneFrame}, "yn"},
        {1.0f, {kHeldThree, kTap}, "yn"},
        {2.0f, {kTap, kTap, kTap}, "yyn"},
        {2.0f, {kOneFrame, kTap, kHeldThree}, "yyn"},
        {0.0f, {kTap, kTap, kTap}, "yyy"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(testing::Message() << "counter " << item.counter << ", expected " << item.jumps);
        settings->setUpForceCounter(item.counter);
        ASSERT_GE(runUntil(landed, 600), 0);
        frames(20);
        std::string jumps;
        for (const Press press : item.presses) {
            const int before = hero->jumpCount();
            controller->actionPressed(KXPInputActionJump, nullptr);
            jumps += hero->jumpCount() > before ? 'y' : 'n';
            frames(press);
            controller->actionReleased(KXPInputActionJump, nullptr);
            frames(15 - press);
            ASSERT_FALSE(hero->isGrounded());
        }
        EXPECT_EQ(jumps, item.jumps);
        ASSERT_GE(runUntil(landed, 600), 0);
        EXPECT_EQ(hero->jumpCount(), 0) << "landing gives the jumps back";
    }
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(CharacterPhysicsTest, LeaningStopsAtFiveRadiansPerSecond)
{
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(hero);
    settings->setLeftLeanForce(1.0f);
    settings->setRightLeanForce(1.0f);
    settings->setRotationScale(0.5f);
    hero->setLeanMultiplier(2.0f);
    const struct {
        bool left;
        bool right;
        float before;
        float after;
    } cases[] = {
        {true, false, -4.0f, -2.0f},
        {true, false, -5.0f, -5.0f},
        {false, true, 4.0f, 2.0f},
        {false, true, 5.0f, 5.0f},
        {false, false, 4.0f, 2.0f},
        {true, true, 0.0f, 0.0f},
    };
    for (const auto& item : cases) {
        item.left ? hero->startLeanLeft() : hero->stopLeanLeft();
        item.right ? hero->startLeanRight() : hero->stopLeanRight();
        hero->getBody()->SetAngularVelocity(item.before);
        hero->update(character_test::kStep);
        EXPECT_FLOAT_EQ(hero->getBody()->GetAngularVelocity(), item.after) << item.left << item.right << item.before;
    }
}

TEST_F(CharacterPhysicsTest, AnActivePowerupKeepsTheRunnerAlive)
{
    placeUnit("Floor 1");
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(hero);
    const int token = 0;
    hero->addActivePowerup(&token);
    EXPECT_FLOAT_EQ(hero->activePowerupValue(), 100.0f);
    hero->setState(KXPObjectStateDying);
    EXPECT_NE(hero->getState(), KXPObjectStateDying);
    const sg::SGPoint enemyAt(hero->getPositionX(), hero->getPositionY() - 60.0f);
    KXPObjectAsset* enemy = placeUnit("Foe", &enemyAt);
    const int points = hero->findHealth()->hitPoints();
    KXPObjectAsset::applyDamage(enemy, hero);
    EXPECT_EQ(hero->findHealth()->hitPoints(), points);
    // The controller's kill clears the powerups first.
    controller->killCharacters();
    EXPECT_EQ(hero->activePowerupCount(), 0u);
    EXPECT_EQ(hero->getState(), KXPObjectStateRemoved);
}

TEST_F(CharacterPhysicsTest, TurningTheImageKeepsTheCharacterFilter)
{
    setRunnerFlag("Image Direction", true);
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(hero);
    const float scale = hero->getScaleX();
    hero->setMoveDirection(sg::SGPoint(-1.0f, 0.0f));
    EXPECT_FLOAT_EQ(hero->getScaleX(), -scale);
    const b2Fixture* fixture = hero->getBody()->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetNext(), nullptr);
    EXPECT_FALSE(fixture->IsSensor());
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 2);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 1);
    EXPECT_EQ(fixture->GetFilterData().groupIndex, -1);
    EXPECT_EQ(hero->getState(), KXPObjectStateActive);
    hero->setMoveDirection(sg::SGPoint(0.0f, 0.0f));
    EXPECT_EQ(hero->getState(), KXPObjectStateIdle);
    EXPECT_FLOAT_EQ(hero->getScaleX(), -scale);
}

// The game direction is given in degrees, 0 along +x and 90 along -y: a forced move of one game
// speed unit per frame goes that way.
TEST_F(CharacterPhysicsTest, ForcedMovementFollowsTheGameDirectionInDegrees)
{
    setRunnerFlag("Direct Movement", true);
    setRunnerFlag("Forced Movement", true);
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(hero);
    settings->setCurrentGameSpeed(1.0f);
    const struct {
        float degrees;
        float dx;
        float dy;
    } cases[] = {
        {0.0f, 1.0f, 0.0f}, {90.0f, 0.0f, -1.0f}, {180.0f, -1.0f, 0.0f}, {270.0f, 0.0f, 1.0f},
        {45.0f, 0.70710678f, -0.70710678f},
    };
    for (const auto& c : cases) {
        settings->setGameplayAngleDirection(c.degrees);
        const sg::SGPoint before = hero->moveTarget();
        hero->update(character_test::kStep);
        EXPECT_NEAR(hero->moveTarget().x - before.x, c.dx, 1e-3f) << c.degrees;
        EXPECT_NEAR(hero->moveTarget().y - before.y, c.dy, 1e-3f) << c.degrees;
    }
    settings->setGameplayAngleDirection(0.0f);
}

// The mouse joint's stiffness comes from the body's mass when it is made: a new fixture of another
// size must retune it, or the runner lags behind or overshoots its target.
TEST_F(CharacterPhysicsTest, DirectMovementRetunesTheJointAfterAFixtureSwap)
{
    setRunnerFlag("Direct Movement", true);
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(hero);
    b2MouseJoint* joint = hero->mouseJoint();
    ASSERT_NE(joint, nullptr);
    b2Body* body = hero->getBody();
    auto expectTuned = [&](const char* when) {
        float stiffness = 0.0f;
        float damping = 0.0f;
        b2LinearStiffness(stiffness, damping, 10.0f, 1.0f, hero->anchorBody(), body);
        EXPECT_FLOAT_EQ(joint->GetStiffness(), stiffness) << when;
        EXPECT_FLOAT_EQ(joint->GetDamping(), damping) << when;
    };
    expectTuned("made");
    const float mass = body->GetMass();

    auto big = KXModelPolygon::create();
    big->addRectangle(sg::SGSize(120.0f, 120.0f), sg::SGPoint(0.0f, 0.0f), true);
    hero->pushDisplayState(KXPDisplayPriorityPowerup, nullptr, big);
    // The overlay's fixture has no density: the body keeps a mass, so it still moves.
    EXPECT_GT(body->GetMass(), 0.0f);
    ASSERT_NE(body->GetMass(), mass);
    expectTuned("after the swap");
    hero->popDisplayState(KXPDisplayPriorityPowerup, nullptr, big);
    EXPECT_FLOAT_EQ(body->GetMass(), mass);
    expectTuned("after the pop");

    // The target moves with the input; the body follows it.
    controller->actionPressed(KXPInputActionMoveRight, nullptr);
    frames(60);
    EXPECT_GT(hero->getPositionX(), 200.0f);
    EXPECT_NEAR(joint->GetTarget().x * 20.0f, hero->moveTarget().x, 0.01f);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

// A joystick of absurd sensitivity gives a move input of any size, or none that is finite, and a tilt
// or a camera push may set the target anywhere: the target of direct movement stays finite and never
// leads the body by more than a second of its fastest travel, the body stays where physics puts it,
// and the joint follows a finite target. Ordinary moves (a drag, the strike powerup's push of 30) carry
// the target as far as they ask, and a placement takes the body and its target anywhere.
TEST_F(CharacterPhysicsTest, DirectMovementKeepsItsTargetFiniteAndWithinReachOfTheBody)
{
    setRunnerFlag("Direct Movement", true);
    setRunnerFlag("Forced Movement", true);
    placeUnit("Floor 1");
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(hero);
    ASSERT_NE(hero->mouseJoint(), nullptr);
    b2Body* body = hero->getBody();
    const float speed = settings->moveSpeed().x;
    ASSERT_GT(speed, 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float lead = KXPObjectAssetCharacter::kMaxTargetLead;

    const struct {
        const char* name;
        std::function<void()> input;
    } cases[] = {
        {"a direction of 1.5e38", [&] { controller->moveCharacters(sg::SGPoint(1.5e38f, -1.5e38f)); }},
        {"an infinite direction", [&] { controller->moveCharacters(sg::SGPoint(inf, -inf)); }},
        {"a direction not a number", [&] { controller->moveCharacters(sg::SGPoint(nan, nan)); }},
        {"a move of 3e38", [&] { controller->applyMoveInput(-3e38f, 3e38f); }},
        {"a move not a number", [&] { controller->applyMoveInput(nan, 1.0f); }},
        {"a target beyond any float", [&] { hero->setMoveTarget(sg::SGPoint(inf, nan)); }},
        {"a target at 1e30", [&] { hero->setMoveTarget(sg::SGPoint(1e30f, -1e30f)); }},
        {"a target 3000 behind", [&] { hero->setMoveTarget(sg::SGPoint(hero->getPositionX() - 3000.0f, 0.0f)); }},
        {"a camera push of 3e38", [&] { controller->pushCharacters(sg::SGPoint(-3e38f, 3e38f)); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        controller->moveCharacters(sg::SGPoint(0.0f, 0.0f));
        hero->setActive(true);
        item.input();
        EXPECT_TRUE(std::isfinite(hero->moveInput().x) && std::isfinite(hero->moveInput().y));
        for (int i = 0; i < 30; ++i) {
            frame();
            const sg::SGPoint target = hero->moveTarget();
            const b2Vec2 at = body->GetPosition();
            ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << "frame " << i;
            ASSERT_TRUE(std::isfinite(target.x) && std::isfinite(target.y)) << "frame " << i;
            // The body moved on by at most one step (2 metres) since the target was moved.
            EXPECT_LE(std::fabs(target.x - at.x * 20.0f), lead + 40.0f) << "frame " << i;
            EXPECT_LE(std::fabs(target.y - at.y * 20.0f), lead + 40.0f) << "frame " << i;
            EXPECT_NEAR(hero->mouseJoint()->GetTarget().x * 20.0f, target.x, 0.01f);
        }
    }

    // Ordinary moves are carried out in full.
    controller->moveCharacters(sg::SGPoint(0.0f, 0.0f));
    hero->setActive(true);
    frames(30);
    sg::SGPoint before = hero->moveTarget();
    controller->moveCharacters(sg::SGPoint(2.0f, 0.0f));
    frame();
    EXPECT_FLOAT_EQ(hero->moveTarget().x - before.x, 2.0f * speed);
    controller->moveCharacters(sg::SGPoint(0.0f, 0.0f));
    before = hero->moveTarget();
    hero->setVelocity(30.0f, 0.0f);
    EXPECT_FLOAT_EQ(hero->moveTarget().x - before.x, 30.0f * speed);
    const sg::SGPoint far(hero->getPositionX() + 10000.0f, 400.0f);
    controller->placeCharacters(far);
    EXPECT_FLOAT_EQ(hero->moveTarget().x, far.x);
    EXPECT_FLOAT_EQ(hero->getPositionX(), far.x);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

} // namespace

namespace {

TEST_F(CharacterPhysicsTest, BulletSpawnerIsBuiltFromTheBulletAnimation)
{
    auto* bullets = dynamic_cast<KXBaseAttributeAnimation*>(runnerAsset()->attribute("Bullet Animation"));
    ASSERT_NE(bullets, nullptr);
    bullets->setSpriteContainer(named<KXModelSpriteContainer>("Coin"));
    KXPObjectAssetCharacter* hero = placeHero();
    ASSERT_TRUE(hero);
    const std::shared_ptr<KXModelObjectAssetUnit> unit = KXPCharacterBulletSpawner::makeModel(*hero);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->collisionType(), "kNoCollision");
    EXPECT_EQ(unit->destroyType(), "kDestroyEnemyCollision");
    EXPECT_EQ(unit->movementType(), "kMovementLinear");
    EXPECT_EQ(unit->spawnAction(), "kShootingSpawning");
    EXPECT_TRUE(unit->hasSpawner());
    EXPECT_FLOAT_EQ(unit->linearVelocity().x, 60.0f);
    EXPECT_EQ(unit->zDepth(), hero->getZOrder() - 1);
    ASSERT_TRUE(unit->assetObstacle());
    EXPECT_EQ(unit->assetObstacle()->idleAnimation(), runnerAsset()->bulletAnimation());
    // No unit maker: the runner goes without a spawner.
    EXPECT_EQ(hero->bulletSpawner(), nullptr);

    // With one, the spawner hangs under the runner, marked as the runner's own.
    KXPObjectAsset::registerAssetClass(KXModelObjectAssetUnit::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return KXPObjectAsset::create(model);
                                       });
    const sg::SGPoint at(800.0f, 200.0f);
    KXPObjectAssetCharacter* armed = placeHero(&at);
    ASSERT_TRUE(armed);
    KXPObjectAsset* spawner = armed->bulletSpawner();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->getParent(), armed);
    EXPECT_TRUE(spawner->isSpawning());
    EXPECT_EQ(spawner->getType(), KXPObjectTypeCharacter);
    EXPECT_EQ(spawner->worldLayer(), layer);
    // The runner's removal takes its spawner along.
    armed->setState(KXPObjectStateDying);
    EXPECT_EQ(spawner->getState(), KXPObjectStateRemoved);
}

} // namespace
