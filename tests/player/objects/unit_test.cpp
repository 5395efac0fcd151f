#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "description/attributes/KXBaseAttribute.h"
#include "description/attributes/KXBaseAttributeAnimation.h"
#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/components/KXModelComponentSpawner.h"
#include "description/models/components/KXModelComponentWakeup.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPCharacterBulletSpawner.h"
#include "player/objects/KXPObjectAssetUnit.h"
#include "player/objects/KXPUnitOneWay.h"
#include "player/objects/KXPViewMargins.h"
#include "tests/player/objects/CharacterWorld.h"

namespace {

using character_test::CharacterWorld;
using character_test::named;

constexpr float kHalfPi = 1.5707963f;

// The sample game with units built by the factory and the unit's scene hooks pointed at the test
// world: spawned copies go into the layer at the spawner's position and get their bodies there.
class UnitTest : public ::testing::Test, protected CharacterWorld {
protected:
    void SetUp() override
    {
        setUp();
        // A wide camera: every test object is in view, so contacts reach it.
        KXPViewMargins::setSource([] {
            KXPViewMargins margins;
            margins.back = 5000.0f;
            margins.sides = 5000.0f;
            return margins;
        });
        KXPObjectAssetUnit::registerAssetClass();
        settings->setVelocityScale(1.0f);
        // The sample's obstacles name their pictures, not animations: give them animations of those
        // pictures (a unit without an idle animation has no body).
        for (const char* name : {"Platform", "Enemy"}) {
            auto* idle = dynamic_cast<KXBaseAttributeAnimation*>(
                named<KXModelAssetObstacle>(name)->attribute("Idle Animation"));
            ASSERT_NE(idle, nullptr) << name;
            idle->setSpriteContainer(named<KXModelSpriteContainer>(name));
        }
        KXPObjectAssetUnit::Hooks hooks;
        hooks.sceneWorld = [this]() { return world.get(); };
        hooks.placeSpawned = [this](KXPObjectAssetUnit* copy, KXPObjectAssetUnit* spawner) {
            copy->setPosition(spawner->getPosition());
            layer->addChild(copy, copy->getZOrder());
            copy->setWorldLayer(layer);
            copy->createPhysicsBody(world.get(), false);
            copies.push_back(copy);
        };
        hooks.addActionObject = [this](KXPObjectAssetUnit*, int code) { actionCodes.push_back(code); };
        KXPObjectAssetUnit::setHooks(hooks);
    }

    void TearDown() override
    {
        KXPObjectAssetUnit::setHooks(KXPObjectAssetUnit::Hooks());
        KXPViewMargins::setSource(nullptr);
        tearDown();
    }

    // A sample unit made by the factory, placed in the layer with its body (a spawner is made one
    // before its body, as the level builder does).
    KXPObjectAssetUnit* makeUnit(const std::shared_ptr<KXBaseModelObject>& model, const sg::SGPoint* at = nullptr,
                                 bool spawning = false)
    {
        auto* unit = dynamic_cast<KXPObjectAssetUnit*>(KXPObjectAsset::createAsset(model));
        EXPECT_NE(unit, nullptr);
        if (unit && at) {
            unit->setPosition(*at);
        }
        if (unit && spawning) {
            unit->setSpawning(true);
        }
        return static_cast<KXPObjectAssetUnit*>(place(unit));
    }

    // A private copy of a sample unit model (edits reach no other test object).
    static std::shared_ptr<KXModelObjectAssetUnit> copyOf(const std::string& name)
    {
        auto source = named<KXModelObjectAssetUnit>(name);
        EXPECT_TRUE(source) << name;
        return source ? KXModelObjectAssetUnit::create(*source) : nullptr;
    }

    // A ledge whose own obstacle carries a 256 x 32 box with that one-way direction.
    static std::shared_ptr<KXModelObjectAssetUnit> ledgeWithDirection(const char* direction)
    {
        auto shape = KXModelPolygon::create(std::string("One Way Shape"));
        sg::SGDictionary* form = sg::SGDictionary::create();
        form->setObject(sg::SGString::create(direction), "oneWayCollisionVector");
        // The form's id is kept (without one the shape would lose its own).
        form->setObject(sg::SGString::create(std::to_string(shape->id())), "id");
        shape->initWithDictionary(form);
        shape->addRectangle(sg::SGSize(256.0f, 32.0f), sg::SGPoint(0.0f, 0.0f), true);
        KXModelController::shared()->addModel(shape);
        auto obstacle = KXModelAssetObstacle::create(*named<KXModelAssetObstacle>("Platform"));
        KXModelController::shared()->addModel(obstacle);
        sg::SGDictionary* link = sg::SGDictionary::create();
        link->setObject(sg::SGString::create(std::to_string(shape->id())), "value");
        obstacle->attribute("Collision Shape")->initConnectionWithDictionary(link);
        auto ledge = copyOf("Ledge 1");
        ledge->setAsset(obstacle);
        return ledge;
    }

    int liveCopies() const
    {
        int count = 0;
        for (KXPObjectAssetUnit* copy : copies) {
            count += copy->getState() == KXPObjectStateIdle ? 1 : 0;
        }
        return count;
    }

    std::vector<KXPObjectAssetUnit*> copies;
    std::vector<int> actionCodes;
};

TEST(UnitOneWayTest, SectorAroundTheDirectionWrapsAtPi)
{
    struct Case {
        b2Vec2 direction;
        b2Vec2 normal;
        b2Vec2 velocity;
        bool open;
    };
    const float tiny = 1e-9f;
    const Case cases[] = {
        {{0, 1}, {0, 1}, {0, 0}, true},          // lands from above
        {{0, 1}, {0, -1}, {0, 0}, false},        // comes from below
        {{0, 1}, {1, 0.001f}, {0, 0}, true},     // just inside the sector
        {{0, 1}, {1, -0.001f}, {0, 0}, false},   // just outside
        {{0, 0}, {0, -1}, {0, 0}, true},         // no direction: ordinary collision
        {{tiny, tiny}, {0, -1}, {0, 0}, true},   // components snapped to zero
        {{-1, tiny}, {-1, -0.01f}, {0, 0}, true},  // across the -pi/pi seam
        {{-1, -0.01f}, {-1, 0.01f}, {0, 0}, true}, // the other way across it
        {{-1, 0}, {1, 0}, {0, 0}, false},
        {{0, 1}, {0, 0}, {0, -3}, true},         // no normal: the reversed velocity (falling onto it)
        {{0, 1}, {0, 0}, {0, 3}, false},         // rising into it
        {{0, 1}, {0, 0}, {0, 0}, true},          // no normal, no velocity: nothing to divide by
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KXPUnitOneWay::isOpen(c.direction, c.normal, c.velocity), c.open)
            << "d (" << c.direction.x << ", " << c.direction.y << ") n (" << c.normal.x << ", " << c.normal.y
            << ") v (" << c.velocity.x << ", " << c.velocity.y << ")";
    }
    EXPECT_NEAR(KXPUnitOneWay::wrapAngle(3.0f * kHalfPi * 2.0f), -kHalfPi * 2.0f, 1e-5f);
    EXPECT_NEAR(KXPUnitOneWay::wrapAngle(-2.0f * kHalfPi * 2.0f + 0.5f), 0.5f, 1e-5f);
}

TEST_F(UnitTest, FactoryBuildsSampleUnitsWithTheirKinds)
{
    KXPObjectAssetUnit* floor = makeUnit(named<KXModelObjectAssetUnit>("Floor 1"));
    KXPObjectAssetUnit* foe = makeUnit(named<KXModelObjectAssetUnit>("Foe"));
    ASSERT_TRUE(floor && foe);
    EXPECT_EQ(floor->getType(), KXPObjectTypeUnit);
    EXPECT_EQ(floor->objectType(), kPlatformObjectType);
    EXPECT_EQ(floor->collisionKind(), kCharacterCollision);
    EXPECT_EQ(floor->destroyKind(), kDestroyNo);
    EXPECT_TRUE(floor->castsShadow());
    EXPECT_EQ(foe->objectType(), kEnemyObjectType);
    EXPECT_EQ(foe->destroyKind(), kDestroyCollision);
    ASSERT_NE(floor->idleAnimation(), nullptr);
    EXPECT_EQ(floor->idleAnimation()->getParent(), floor);
    ASSERT_NE(floor->getBody(), nullptr);
    EXPECT_EQ(floor->getBody()->GetType(), b2_staticBody);
    EXPECT_FLOAT_EQ(floor->wakeUpDistance(), 3000.0f);

    // Without an idle animation: no body, zero bounds.
    auto bare = copyOf("Floor 1");
    auto obstacle = KXModelAssetObstacle::create(*named<KXModelAssetObstacle>("Platform"));
    obstacle->setIdleAnimation(nullptr);
    bare->setAsset(obstacle);
    KXPObjectAssetUnit* invisible = makeUnit(bare);
    ASSERT_NE(invisible, nullptr);
    EXPECT_EQ(invisible->getBody(), nullptr);
    EXPECT_FLOAT_EQ(invisible->bounds().size.width, 0.0f);
}

TEST_F(UnitTest, LinearUnitMovesByItsVelocityAndTakesQueuedChanges)
{
    struct Case {
        const char* destroy;
        b2BodyType type;
        bool bullet;
    };
    for (const Case& c : {Case{"kDestroyNo", b2_kinematicBody, false},
                          Case{"kDestroyEnemyCollision", b2_dynamicBody, true}}) {
        SCOPED_TRACE(c.destroy);
        auto model = copyOf("Ledge 3");
        model->setMovementType("kMovementLinear");
        model->setDestroyType(c.destroy);
        model->setLinearVelocity(sg::SGPoint(4.0f, 0.0f));
        const sg::SGPoint at(100.0f, 600.0f);
        KXPObjectAssetUnit* unit = makeUnit(model, &at);
        ASSERT_TRUE(unit);
        EXPECT_TRUE(unit->hasLinearMovement());

        // Wakes in its first update, gets its body type in the next.
        frames(2);
        ASSERT_TRUE(unit->isAwake());
        b2Body* body = unit->getBody();
        EXPECT_EQ(body->GetType(), c.type);
        EXPECT_EQ(body->IsBullet(), c.bullet);
        EXPECT_TRUE(body->IsFixedRotation());
        EXPECT_FLOAT_EQ(body->GetGravityScale(), 0.0f);

        // 4 points per 1/32 s: 128 points a second, straight along x.
        const float startX = unit->getPositionX();
        frames(60);
        EXPECT_NEAR(unit->getPositionX() - startX, 128.0f, 4.0f);
        EXPECT_NEAR(unit->getPositionY(), 600.0f, 0.5f);
        EXPECT_NEAR(unit->travelled(), 128.0f, 6.0f);

        // Wrapped back by queued changes: body and node move together at the next update.
        unit->setPendingPositionX(KXPObjectAssetUnit::kOperationReplace, 100.0f);
        unit->setPendingPositionY(KXPObjectAssetUnit::kOperationAdd, 10.0f);
        unit->setPendingRotation(KXPObjectAssetUnit::kOperationReplace, 90.0f);
        unit->update(0.0f);
        EXPECT_FLOAT_EQ(unit->getPositionX(), 100.0f);
        EXPECT_FLOAT_EQ(unit->getPositionY(), 610.0f);
        EXPECT_FLOAT_EQ(unit->getRotation(), 90.0f);
        EXPECT_NEAR(body->GetPosition().x, 5.0f, 1e-4f);
        EXPECT_NEAR(body->GetAngle(), -kHalfPi, 1e-4f);
        // Turned by 90 degrees, the same velocity now points down.
        frames(30);
        EXPECT_NEAR(unit->getPositionX(), 100.0f, 1.0f);
        EXPECT_LT(unit->getPositionY(), 610.0f - 50.0f);
        unit->destroyPhysicsBody();
        layer->removeChild(unit, true);
    }
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(UnitTest, OneWayLedgeLetsTheRunnerUpAndCarriesItFromAbove)
{
    struct Case {
        const char* direction;
        bool passes;
    };
    for (const Case& c : {Case{"{0,1}", true}, Case{"{0,0}", false}}) {
        SCOPED_TRACE(c.direction);
        const sg::SGPoint ledgeAt(300.0f, 300.0f);
        KXPObjectAssetUnit* ledge = makeUnit(ledgeWithDirection(c.direction), &ledgeAt);
        const sg::SGPoint heroAt(300.0f, 200.0f);
        KXPObjectAssetCharacter* hero = placeHero(&heroAt);
        ASSERT_TRUE(ledge && hero);
        // Thrown up hard enough to clear the ledge by about 8 metres.
        const float g = std::fabs(world->GetGravity().y);
        hero->setVelocity(0.0f, std::sqrt(2.0f * g * 12.0f));

        const float ledgeTop = ledgeAt.y + 16.0f;
        float highest = hero->getPositionY();
        for (int i = 0; i < 240; ++i) {
            frame();
            highest = std::max(highest, hero->getPositionY());
        }
        if (c.passes) {
            // Through from below, then down onto its top, standing there.
            EXPECT_GT(highest, ledgeTop + 100.0f);
            EXPECT_NEAR(hero->getPositionY(), ledgeTop + 27.0f, 3.0f);
            EXPECT_TRUE(hero->isGrounded());
            EXPECT_TRUE(ledge->passThroughIds().empty());
            EXPECT_TRUE(ledge->isCollisionEnabled());
        } else {
            // An ordinary ledge stops it from below.
            EXPECT_LT(highest, ledgeAt.y - 16.0f - 27.0f + 3.0f);
            EXPECT_LT(hero->getPositionY(), ledgeAt.y);
        }
        // Out of the world now: the removed objects live on in the autorelease pool until the end.
        ledge->destroyPhysicsBody();
        hero->destroyPhysicsBody();
        layer->removeAllChildrenWithCleanup(true);
        controller->reset();
    }
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(UnitTest, PermanentSpawnerFiresAtItsRate)
{
    auto model = copyOf("Spawner");
    ASSERT_TRUE(model);
    // The copy constructor leaves the component links empty: give the copy its own spawner.
    model->setSpawnerEnabled(true);
    model->setSpawnAction("kPermanentSpawning");
    model->setSpawnRate(0.5f);
    const sg::SGPoint at(400.0f, 600.0f);
    KXPObjectAssetUnit* spawner = makeUnit(model, &at, true);
    ASSERT_TRUE(spawner);
    EXPECT_TRUE(spawner->isTriggered());
    EXPECT_TRUE(spawner->getBody()->GetFixtureList()->IsSensor());
    EXPECT_FALSE(spawner->idleAnimation()->isVisible());

    frame();
    ASSERT_EQ(copies.size(), 1u);
    KXPObjectAssetUnit* first = copies.front();
    EXPECT_EQ(first->getType(), KXPObjectTypeUnit | KXPObjectTypeSpawnedCopy);
    EXPECT_FALSE(first->isSpawning());
    EXPECT_TRUE(first->isAwake());
    EXPECT_NEAR(first->getPositionX(), at.x, 1e-3f);
    EXPECT_EQ(first->getZOrder(), model->zDepth());
    frames(25);
    EXPECT_EQ(copies.size(), 1u);
    frames(10);
    EXPECT_EQ(copies.size(), 2u);
    frames(30);
    EXPECT_EQ(copies.size(), 3u);

    // A hidden copy is removed.
    first->setVisible(false);
    EXPECT_EQ(first->getState(), KXPObjectStateRemoved);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(UnitTest, ZeroOrNegativeRateFiresAtMostOncePerFrame)
{
    for (float rate : {0.0f, -1.0f}) {
        SCOPED_TRACE(rate);
        copies.clear();
        auto model = copyOf("Spawner");
        model->setSpawnerEnabled(true);
        model->setSpawnAction("kPermanentSpawning");
        model->setSpawnRate(rate);
        const sg::SGPoint at(400.0f, 600.0f);
        KXPObjectAssetUnit* spawner = makeUnit(model, &at, true);
        ASSERT_TRUE(spawner);
        for (int i = 0; i < 5; ++i) {
            frame();
            // Extra updates without time passing (as a placement update does) fire nothing.
            spawner->update(0.0f);
            spawner->update(0.0f);
        }
        EXPECT_EQ(copies.size(), 5u);
        layer->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(UnitTest, SpawnActionsBindCodesAndNothingFiresWithoutAScene)
{
    struct Case {
        const char* action;
        std::vector<int> codes;
        bool restarts;
    };
    const Case cases[] = {
        {"kShootingSpawning", {8}, true},
        {"kJumpingSpawning", {5}, true},
        {"kNonResetShootingSpawning", {8}, false},
        {"kSomethingElse", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        actionCodes.clear();
        auto model = copyOf("Spawner");
        model->setSpawnerEnabled(true);
        model->setSpawnAction(c.action);
        KXPObjectAssetUnit* spawner = makeUnit(model, nullptr, true);
        ASSERT_TRUE(spawner);
        EXPECT_EQ(actionCodes, c.codes);
        EXPECT_EQ(spawner->restartTimerOnTrigger(), c.restarts);
        EXPECT_FALSE(spawner->isTriggered());
        layer->removeChild(spawner, true);
    }

    // Triggered but no game scene current: no copy.
    KXPObjectAssetUnit::Hooks hooks = KXPObjectAssetUnit::hooks();
    hooks.sceneWorld = []() -> b2World* { return nullptr; };
    KXPObjectAssetUnit::setHooks(hooks);
    auto model = copyOf("Spawner");
    model->setSpawnerEnabled(true);
    model->setSpawnAction("kPermanentSpawning");
    KXPObjectAssetUnit* spawner = makeUnit(model, nullptr, true);
    ASSERT_TRUE(spawner);
    frames(3);
    EXPECT_TRUE(copies.empty());
}

// A shooting spawner fires once for a press and release within one frame (a tap), as for the
// shortest press (released a frame later); a second release or a press held on adds nothing more.
TEST_F(UnitTest, ATapOfTheShootActionFiresOnceAsTheShortestPressDoes)
{
    const struct {
        const char* name;
        std::vector<bool> beforeFrames[3];
        std::size_t copies;
    } cases[] = {
        {"a tap", {{true, false}, {}, {}}, 1u},
        {"a tap released twice", {{true, false, false}, {}, {}}, 1u},
        {"the shortest press", {{true}, {false}, {}}, 1u},
        {"a tap, then a press held on", {{true, false}, {true}, {}}, 2u},
        {"nothing", {{}, {}, {}}, 0u},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        copies.clear();
        auto model = copyOf("Spawner");
        model->setSpawnerEnabled(true);
        model->setSpawnAction("kShootingSpawning");
        model->setSpawnRate(0.5f);
        const sg::SGPoint at(400.0f, 600.0f);
        KXPObjectAssetUnit* spawner = makeUnit(model, &at, true);
        ASSERT_TRUE(spawner);
        for (const std::vector<bool>& inputs : item.beforeFrames) {
            for (const bool pressed : inputs) {
                spawner->setTriggered(pressed);
            }
            frame();
        }
        EXPECT_EQ(copies.size(), item.copies);
        layer->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(UnitTest, EnemyHitByABulletPlaysItsDefeatedAnimationThenGoes)
{
    auto* defeated = dynamic_cast<KXBaseAttributeAnimation*>(
        named<KXModelAssetObstacle>("Enemy")->attribute("Defeated Animation"));
    ASSERT_NE(defeated, nullptr);
    defeated->setSpriteContainer(named<KXModelSpriteContainer>("Enemy"));

    const sg::SGPoint foeAt(500.0f, 600.0f);
    KXPObjectAssetUnit* foe = makeUnit(copyOf("Foe"), &foeAt);
    // A linear bullet of the player's side flying right into it.
    auto bulletModel = copyOf("Foe");
    bulletModel->setMovementType("kMovementLinear");
    bulletModel->setDestroyType("kDestroyEnemyCollision");
    bulletModel->setLinearVelocity(sg::SGPoint(8.0f, 0.0f));
    const sg::SGPoint bulletAt(380.0f, 600.0f);
    KXPObjectAssetUnit* bullet = makeUnit(bulletModel, &bulletAt);
    ASSERT_TRUE(foe && bullet);
    // The foe stays where it is (no movement type), so gravity does not take it.
    foe->retain();

    ASSERT_GE(runUntil([&] { return foe->getState() == KXPObjectStateDying; }, 120), 0);
    // Dying: the defeated animation replaces the idle one, the body no longer blocks.
    EXPECT_EQ(foe->idleAnimation()->getParent(), nullptr);
    ASSERT_NE(foe->defeatedAnimation(), nullptr);
    EXPECT_EQ(foe->defeatedAnimation()->getParent(), foe);
    frame();
    EXPECT_TRUE(foe->getBody()->GetFixtureList()->IsSensor());
    EXPECT_TRUE(foe->defeatedAnimation()->isVisible());
    EXPECT_FALSE(foe->idleAnimation()->isVisible());

    // At the end of the animation's cycle it is removed.
    ASSERT_GE(runUntil([&] { return foe->getState() == KXPObjectStateRemoved; }, 600), 0);
    EXPECT_EQ(foe->defeatedAnimation()->getParent(), nullptr);
    foe->release();

    // Without a defeated animation a dying unit is removed in the same call.
    KXPObjectAssetUnit* floor = makeUnit(copyOf("Floor 1"));
    floor->setState(KXPObjectStateDying);
    EXPECT_EQ(floor->getState(), KXPObjectStateRemoved);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

// The idle animation runs while the unit is idle (state 0) and holds still in states 1 to 3.
TEST_F(UnitTest, IdleAnimationAdvancesInStateZeroOnly)
{
    KXPObjectAssetUnit* floor = makeUnit(copyOf("Floor 1"));
    ASSERT_TRUE(floor && floor->idleAnimation());
    for (const int state : {KXPObjectStateIdle, KXPObjectStateActive, KXPObjectStateShooting, KXPObjectStateJumping,
                            KXPObjectStateIdle}) {
        floor->setState(state);
        const float before = floor->idleAnimation()->time();
        floor->update(character_test::kStep);
        if (state == KXPObjectStateIdle) {
            EXPECT_GT(floor->idleAnimation()->time(), before) << state;
        } else {
            EXPECT_FLOAT_EQ(floor->idleAnimation()->time(), before) << state;
        }
    }
}

TEST_F(UnitTest, CollisionWakeUpIgnoresDistanceAndWakesOnTheRunner)
{
    auto model = copyOf("Foe");
    auto wakeup = KXModelController::shared()->createModel<KXModelComponentWakeup>();
    model->addChild(wakeup, false);
    auto* wakeText = wakeup->attribute("Wake Up");
    ASSERT_NE(wakeText, nullptr);
    sg::SGDictionary* form = sg::SGDictionary::create();
    form->setObject(sg::SGString::create("kCollisionBasedWakeup"), "value");
    wakeText->initWithDictionary(form);
    ASSERT_EQ(model->wakeUp(), "kCollisionBasedWakeup");

    const sg::SGPoint foeAt(300.0f, 120.0f);
    KXPObjectAssetUnit* foe = makeUnit(model, &foeAt);
    ASSERT_TRUE(foe);
    EXPECT_FLOAT_EQ(foe->wakeUpDistance(), -3000.0f);
    frames(5);
    EXPECT_FALSE(foe->isAwake());
    const sg::SGPoint heroAt(300.0f, 200.0f);
    KXPObjectAssetCharacter* hero = placeHero(&heroAt);
    ASSERT_TRUE(hero);
    ASSERT_GE(runUntil([&] { return foe->isAwake(); }, 120), 0);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(UnitTest, BulletSpawnerModelIsReusedAcrossBuilds)
{
    auto* bullets = dynamic_cast<KXBaseAttributeAnimation*>(runnerAsset()->attribute("Bullet Animation"));
    ASSERT_NE(bullets, nullptr);
    bullets->setSpriteContainer(named<KXModelSpriteContainer>("Coin"));
    KXPObjectAssetCharacter* first = placeHero();
    ASSERT_TRUE(first);
    ASSERT_NE(first->bulletSpawner(), nullptr);
    const std::size_t registered = KXModelController::shared()->getModels<KXModelComponentSpawner>().size();
    const std::shared_ptr<KXBaseModelObject> model = first->bulletSpawner()->getModel();
    for (int i = 0; i < 3; ++i) {
        KXPObjectAssetCharacter* again = placeHero();
        ASSERT_TRUE(again && again->bulletSpawner());
        EXPECT_EQ(again->bulletSpawner()->getModel(), model);
        EXPECT_TRUE(dynamic_cast<KXPObjectAssetUnit*>(again->bulletSpawner()));
    }
    EXPECT_EQ(KXModelController::shared()->getModels<KXModelComponentSpawner>().size(), registered);
}

} // namespace
