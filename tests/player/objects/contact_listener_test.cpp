/*
 * Runs small Box2D scenes, a box falling onto static ground, and checks which game objects hear of
 * each contact and in what order. A fixture's user data leads from a contact back to its object,
 * and both probe objects append their calls to one shared log, so its sequence shows the order
 * across the two. The scenes cover two objects, a fixture without one, and a contact disabled
 * during pre-solve.
 */
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "description/models/objects/KXModelObjectAsset.h"
#include "description/store/KXModelController.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPContactListener.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "tests/player/objects/PhysicsWorld.h"
#include "tests/player/objects/ProbeAsset.h"

using objects_test::ContactCall;
using objects_test::NodeRef;
using objects_test::PhysicsWorld;
using objects_test::ProbeAsset;

namespace {

// A body with one box fixture whose user data is the object (or none).
b2Body* makeBody(b2World* world, b2BodyType type, const b2Vec2& position, float halfWidth, KXPObjectAsset* object)
{
    b2BodyDef bodyDefinition;
    bodyDefinition.type = type;
    bodyDefinition.position = position;
    b2Body* body = KXPPhysicsGuard::createBody(world, bodyDefinition);
    b2PolygonShape box;
    // The half height is 0.5 for ground and box alike: ground at y 0 has its top at 0.5, a box at
    // 1.2 its bottom at 0.7, so they start 0.2 apart and contact begins during the steps.
    box.SetAsBox(halfWidth, 0.5f);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1.0f;
    fixture.userData.pointer = reinterpret_cast<uintptr_t>(object);
    KXPPhysicsGuard::createFixture(body, fixture);
    return body;
}

class ContactListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KXModelController::shared()->clear();
        ground.reset(new ProbeAsset(KXModelObjectAsset::create(), &log));
        box.reset(new ProbeAsset(KXModelObjectAsset::create(), &log));
    }
    void TearDown() override
    {
        // Bodies go with the world; the objects never made them.
        ground.reset();
        box.reset();
    }

    // Declared before the probes, which hold its address, so it is destroyed after them.
    std::vector<ContactCall> log;
    NodeRef<ProbeAsset> ground;
    NodeRef<ProbeAsset> box;
};

TEST_F(ContactListenerTest, EveryCallReachesBothObjectsFixtureAFirst)
{
    // Local to the test, so the world is gone before TearDown drops the objects its fixtures point
    // to.
    PhysicsWorld physics;
    makeBody(physics.world(), b2_staticBody, b2Vec2(0.0f, 0.0f), 10.0f, ground.get());
    makeBody(physics.world(), b2_dynamicBody, b2Vec2(0.0f, 1.2f), 0.5f, box.get());
    KXPObjectAsset* first = nullptr;
    // Box2D decides which fixture is A, so the test reads it from the contact instead of assuming
    // creation order.
    ground->onBegin = [&](ProbeAsset*, KXPObjectAsset*, b2Contact* contact) {
        first = KXPContactListener::objectOf(contact->GetFixtureA());
    };
    box->onBegin = ground->onBegin;

    physics.step(30);
    ASSERT_NE(first, nullptr);
    KXPObjectAsset* second = first == ground.get() ? static_cast<KXPObjectAsset*>(box.get()) : ground.get();
    // Calls come in pairs: fixture A's object told of B, then B's told of A.
    ASSERT_GE(log.size(), 4u);
    ASSERT_EQ(log.size() % 2, 0u);
    for (std::size_t i = 0; i < log.size(); i += 2) {
        // The kind is compared with itself here, so this line checks only the objects; the next
        // one ties both calls of a pair to the same kind.
        EXPECT_EQ(log[i], (ContactCall{log[i].kind, first, second}));
        EXPECT_EQ(log[i + 1], (ContactCall{log[i].kind, second, first}));
    }
    EXPECT_EQ(log[0].kind, "begin");
    EXPECT_EQ(log[2].kind, "preSolve");

    log.clear();
    // Box2D puts new bodies at the head of its list, so this is the box, created last. The end is
    // reported by the next step.
    physics.world()->GetBodyList()->SetTransform(b2Vec2(50.0f, 50.0f), 0.0f);
    physics.step();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], (ContactCall{"end", first, second}));
    EXPECT_EQ(log[1], (ContactCall{"end", second, first}));
}

TEST_F(ContactListenerTest, AFixtureWithoutAGameObjectReachesNeither)
{
    PhysicsWorld physics;
    b2Body* plain = makeBody(physics.world(), b2_staticBody, b2Vec2(0.0f, 0.0f), 10.0f, nullptr);
    makeBody(physics.world(), b2_dynamicBody, b2Vec2(0.0f, 1.2f), 0.5f, box.get());
    physics.step(30);
    EXPECT_LT(physics.world()->GetBodyList()->GetPosition().y, 1.2f); // it fell and touched
    EXPECT_GT(physics.world()->GetContactCount(), 0);
    // Destroying a body ends its touching contacts at once, so the empty log covers this path too.
    physics.world()->DestroyBody(plain); // end contact outside the step
    EXPECT_TRUE(log.empty());
}

TEST_F(ContactListenerTest, TheSecondObjectIsCalledAfterTheFirstDisabledTheContact)
{
    PhysicsWorld physics;
    makeBody(physics.world(), b2_staticBody, b2Vec2(0.0f, 0.0f), 10.0f, ground.get());
    b2Body* falling = makeBody(physics.world(), b2_dynamicBody, b2Vec2(0.0f, 1.2f), 0.5f, box.get());
    // Box2D enables a contact again at each update, so it must be disabled in every pre-solve.
    auto disable = [](ProbeAsset*, KXPObjectAsset*, b2Contact* contact) { contact->SetEnabled(false); };
    ground->onPreSolve = disable;
    box->onPreSolve = disable;

    // The ground's underside is at -0.5, so a box centre below -1 means it has passed through
    // completely.
    physics.step(60);
    const long preSolves = std::count_if(log.begin(), log.end(), [](const ContactCall& c) { return c.kind == "preSolve"; });
    EXPECT_GT(preSolves, 0);
    EXPECT_EQ(preSolves % 2, 0);
    EXPECT_NE(std::find(log.begin(), log.end(), ContactCall{"preSolve", ground.get(), box.get()}), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), ContactCall{"preSolve", box.get(), ground.get()}), log.end());
    // Disabled every step: the box falls through the ground.
    EXPECT_LT(falling->GetPosition().y, -1.0f);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

} // namespace
