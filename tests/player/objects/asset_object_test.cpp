/*
 * Tests how KXPObjectAsset behaves in a real Box2D world: body creation, contacts, display
 * overlays, damage, waking and sleeping, sound, listeners and instances. A typical test builds a
 * model, wraps it in an asset, creates the body, and then runs steps or whole frames before it
 * reads back both the node and the Box2D side. Model sizes and positions are in points and bodies
 * are in metres, at 20 points to the metre, so a 44 point box is 2.2 m wide. Work requested while
 * the world is locked must wait until the step is over, and several tests check both sides of that
 * boundary. The model controller, gameplay settings and asset hooks are shared by the whole
 * process, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <vector>

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeObjectAsset.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/components/KXModelComponentDamage.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/objects/KXModelObjectInstance.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/store/KXModelController.h"
#include "engine/director/SGDirector.h"
#include "audio/sound/KXSound.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXComponentHealth.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPContactListener.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "tests/player/objects/ObjectModels.h"
#include "tests/player/objects/PhysicsWorld.h"
#include "tests/player/objects/ProbeAsset.h"

using objects_test::boxObjectModel;
using objects_test::ContactCall;
using objects_test::NodeRef;
using objects_test::PhysicsWorld;
using objects_test::ProbeAsset;

namespace {

// Width and height in metres of the fixture's shape (without Box2D's skin).
b2Vec2 fixtureSize(const b2Fixture* fixture)
{
    // Measured with an identity transform, so the result is in the body's own axes and a rotated
    // body still reports its unrotated width and height.
    b2AABB box;
    b2Transform identity;
    identity.SetIdentity();
    const b2Shape* shape = fixture->GetShape();
    shape->ComputeAABB(&box, identity, 0);
    // Box2D grows a polygon's box by its radius on every side, hence twice the radius per axis.
    // This holds for polygons; a circle's radius is its whole size, so the same subtraction would
    // give zero.
    const b2Vec2 skin(2.0f * shape->m_radius, 2.0f * shape->m_radius);
    return box.upperBound - box.lowerBound - skin;
}

// Takes the size in points. When the shape becomes an overlay fixture it is measured in metres, so
// boxShape(60, 20) shows up as 3 m by 1 m.
std::shared_ptr<KXModelPolygon> boxShape(float width, float height)
{
    auto shape = KXModelPolygon::create();
    shape->addRectangle(sg::SGSize(width, height), sg::SGPoint(0.0f, 0.0f), true);
    return shape;
}

// An animation object whose clock runs (10 s long).
NodeRef<KXPAnimationObject> runningAnimation()
{
    auto model = KXModelAnimation::create();
    // Long enough that the one-second advance used by the tests ends well inside the animation, so
    // time() reads exactly 1 and a later 0 can only come from a restart.
    model->setDuration(10.0f);
    return NodeRef<KXPAnimationObject>(new KXPAnimationObject(model, false));
}

// Moves an animation object's clock by one second, whatever its visibility.
void advance(KXPAnimationObject* node)
{
    const bool visible = node->isVisible();
    // The clock is moved through update(), so the node is made visible for the call and then put
    // back. The tests can thus wind the clock of an overlay that is currently hidden and see
    // whether showing it again restarts it.
    node->setVisible(true);
    node->update(1.0f);
    node->setVisible(visible);
}

// Gives each test the same starting settings plus short ways to build assets. The helpers return
// NodeRef holders that live in the test body, so the assets are gone before TearDown runs and
// before the contact log is destroyed.
class AssetObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These singletons outlive a test, so values would leak into the next one. The wake-up
        // test, for instance, leaves the gameplay direction at 270 degrees, while the sound test
        // counts on 0 because it moves its object along x.
        KXModelController::shared()->clear();
        KXPObjectAsset::resetHooks();
        KXPGameplaySettings* settings = KXPGameplaySettings::shared();
        settings->setVelocityScale(1.0f);
        settings->setFriction(0.5f);
        settings->setRestitution(0.0f);
        settings->setGameplayAngleDirection(0.0f);
    }
    // Hooks are cleared again at the end, so a tracked point source or a registered asset class
    // does not stay behind for tests outside this fixture.
    void TearDown() override { KXPObjectAsset::resetHooks(); }

    template <class T = KXPObjectAsset>
    NodeRef<T> asset(float width, float height, const sg::SGPoint& position)
    {
        return NodeRef<T>(new T(boxObjectModel(width, height, position)));
    }
    NodeRef<ProbeAsset> probe(float width, float height, const sg::SGPoint& position)
    {
        // Each probe writes to the same log, so the calls received by both partners of a contact
        // can be checked in one place.
        return NodeRef<ProbeAsset>(new ProbeAsset(boxObjectModel(width, height, position), &log));
    }
    // Call it after createPhysicsBody(), since there is no body before that, and outside a step,
    // since Box2D does not allow a type change while the world is locked. Bodies start out static,
    // and two static bodies never produce a contact.
    static void makeDynamic(KXPObjectAsset* asset) { asset->getBody()->SetType(b2_dynamicBody); }

    // Contact calls from all probes of the test, in order of arrival. Tests clear it when only the
    // calls of the next action matter.
    std::vector<ContactCall> log;
};

TEST_F(AssetObjectTest, BodyAndFixtureComeFromTheModelsCollisionShape)
{
    // Declared before the assets here and in the other physics tests. Locals are destroyed in
    // reverse order, so the assets remove their bodies while the world still exists.
    PhysicsWorld physics;
    auto model = boxObjectModel(256.0f, 32.0f, sg::SGPoint(128.0f, 80.0f));
    model->setScale(sg::SGPoint(1.0f, 0.5f));
    NodeRef<KXPObjectAsset> platform(new KXPObjectAsset(model));
    // Set before the body is made, because position, angle and scale are read from the node at
    // creation.
    platform->setRotation(30.0f);
    platform->createPhysicsBody(physics.world(), false);

    b2Body* body = platform->getBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), b2_staticBody);
    // 128 / 20 = 6.4 and 80 / 20 = 4 metres.
    EXPECT_NEAR(body->GetPosition().x, 6.4f, 1e-5f);
    EXPECT_NEAR(body->GetPosition().y, 4.0f, 1e-5f);
    // Nodes turn clockwise in degrees while Box2D turns counter-clockwise in radians, so 30
    // degrees becomes about -0.5236.
    EXPECT_NEAR(body->GetAngle(), -30.0f * 0.017453292f, 1e-6f);
    EXPECT_FALSE(body->IsSleepingAllowed());
    // The body's user data leads back to the asset. The contact listener depends on a similar way
    // back from a fixture, which objectOf() checks below.
    EXPECT_EQ(body->GetUserData().pointer, reinterpret_cast<uintptr_t>(platform.get()));

    b2Fixture* fixture = body->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetNext(), nullptr);
    EXPECT_EQ(KXPContactListener::objectOf(fixture), platform.get());
    // 256 / 20 = 12.8 wide; the height is 32 * 0.5 / 20 = 0.8. The body's 30 degree turn does not
    // affect either, because the size is taken in body axes.
    EXPECT_NEAR(fixtureSize(fixture).x, 12.8f, 1e-4f);
    EXPECT_NEAR(fixtureSize(fixture).y, 0.8f, 1e-4f); // at the node's y scale
    EXPECT_FLOAT_EQ(fixture->GetDensity(), 0.1f);
    // The friction comes from the shared gameplay settings filled in by SetUp.
    EXPECT_FLOAT_EQ(fixture->GetFriction(), 0.5f);
    EXPECT_TRUE(fixture->IsSensor()); // collision kind 0
    // Category 1 and a full mask are Box2D's defaults, so an ordinary asset can meet fixtures of
    // every category.
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 1);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFFFF);

    auto solid = asset(44.0f, 44.0f, sg::SGPoint(0.0f, 0.0f));
    // The collision kind is chosen before the body is created, since creation decides from it
    // whether the fixture is solid or a sensor.
    solid->setCollisionKind(kCharacterCollision);
    solid->createPhysicsBody(physics.world(), false);
    ASSERT_NE(solid->getBody(), nullptr);
    EXPECT_FALSE(solid->getBody()->GetFixtureList()->IsSensor());
    // The platform's body and the solid one share the world; creating the second does not replace
    // the first.
    EXPECT_EQ(physics.world()->GetBodyCount(), 2);
}

TEST_F(AssetObjectTest, AssetsThatGetNoBody)
{
    PhysicsWorld physics;
    auto zeroScale = asset(44.0f, 44.0f, sg::SGPoint());
    // A zero x scale would flatten the shape to a line, which Box2D cannot use as a polygon, so no
    // body is made.
    zeroScale->setScaleX(0.0f);
    zeroScale->createPhysicsBody(physics.world(), false);
    EXPECT_EQ(zeroScale->getBody(), nullptr);

    // A model straight from the controller has no collision shape to build a fixture from.
    // Creation must return quietly and leave getBody() null.
    NodeRef<KXPObjectAsset> noShape(new KXPObjectAsset(KXModelController::shared()->createModel<KXModelObjectAsset>()));
    noShape->createPhysicsBody(physics.world(), false);
    EXPECT_EQ(noShape->getBody(), nullptr);

    // A still decoration: no body when it may be left out, a static sensor otherwise.
    auto decoration = asset(44.0f, 44.0f, sg::SGPoint());
    decoration->setLinearMovement(true);
    // The last argument permits leaving the body out. The same object is then tried again without
    // that permission, which also shows that an omitted body can still be created later.
    decoration->createPhysicsBody(physics.world(), true);
    EXPECT_EQ(decoration->getBody(), nullptr);
    decoration->createPhysicsBody(physics.world(), false);
    ASSERT_NE(decoration->getBody(), nullptr);
    EXPECT_EQ(decoration->getBody()->GetType(), b2_staticBody);
    EXPECT_TRUE(decoration->getBody()->GetFixtureList()->IsSensor());
    // A spawner is never left out.
    auto spawner = asset(44.0f, 44.0f, sg::SGPoint());
    spawner->setLinearMovement(true);
    spawner->setSpawning(true);
    spawner->createPhysicsBody(physics.world(), true);
    EXPECT_NE(spawner->getBody(), nullptr);
}

TEST_F(AssetObjectTest, ContactsReachBothObjectsThroughTheListener)
{
    PhysicsWorld physics;
    auto platform = probe(256.0f, 32.0f, sg::SGPoint(128.0f, 80.0f));
    auto faller = probe(44.0f, 44.0f, sg::SGPoint(128.0f, 160.0f));
    // With the default kind 0 both fixtures would be sensors: the faller would drop through the
    // platform and no preSolve call would arrive.
    platform->setCollisionKind(kCharacterCollision);
    faller->setCollisionKind(kCharacterCollision);
    platform->createPhysicsBody(physics.world(), false);
    faller->createPhysicsBody(physics.world(), false);
    makeDynamic(faller.get());
    std::vector<std::pair<KXPObjectAsset*, KXPObjectAsset*>> touched;
    // The listener sits on the platform alone, so a single touch must give a single call, with the
    // platform first and its partner second.
    platform->addListener(KXPAssetListenerOnContact, this, [&](KXPObjectAsset* a, KXPObjectAsset* b) {
        touched.emplace_back(a, b);
    });

    physics.frame({platform.get(), faller.get()}, 60);

    // The log is searched rather than compared as a whole, because preSolve repeats for as long as
    // the boxes touch and the order of the two partners' calls is not part of what is tested.
    EXPECT_NE(std::find(log.begin(), log.end(), ContactCall{"begin", platform.get(), faller.get()}), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), ContactCall{"begin", faller.get(), platform.get()}), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), ContactCall{"preSolve", faller.get(), platform.get()}), log.end());
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0].first, platform.get());
    EXPECT_EQ(touched[0].second, faller.get());
    // The faller rests on the platform: its node follows its body.
    EXPECT_NEAR(faller->getPositionY(), 80.0f + 16.0f + 22.0f, 2.0f);

    log.clear();
    // Moves the body 100 m out on both axes without sweeping it through the space between. The
    // boxes no longer overlap, so the next step drops the contact and reports its end to both
    // sides.
    faller->getBody()->SetTransform(b2Vec2(100.0f, 100.0f), 0.0f);
    physics.step();
    EXPECT_NE(std::find(log.begin(), log.end(), ContactCall{"end", platform.get(), faller.get()}), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), ContactCall{"end", faller.get(), platform.get()}), log.end());
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(AssetObjectTest, RequestsMadeInsideAContactAreAppliedAfterTheStep)
{
    PhysicsWorld physics;
    auto platform = probe(256.0f, 32.0f, sg::SGPoint(128.0f, 80.0f));
    // Centres closer than 118 points would overlap, so this start leaves a gap of half a point and
    // the contact begins within a few steps.
    auto faller = probe(44.0f, 44.0f, sg::SGPoint(128.0f, 118.5f));
    platform->setCollisionKind(kCharacterCollision);
    faller->setCollisionKind(kCharacterCollision);
    platform->createPhysicsBody(physics.world(), false);
    faller->createPhysicsBody(physics.world(), false);
    makeDynamic(faller.get());
    auto overlay = boxShape(20.0f, 20.0f);
    // Serves as result and as flag: -1 means the callback has not run, and the loop below stops as
    // soon as it has.
    int statesSeenInStep = -1;
    faller->onBegin = [&](ProbeAsset* self, KXPObjectAsset*, b2Contact*) {
        // A failed assertion leaves only the lambda, not the test. The flag then stays at -1 and
        // the check after the loop fails the test.
        ASSERT_TRUE(self->getBody()->GetWorld()->IsLocked());
        self->requestDeath();
        self->requestState(KXPObjectStateActive);
        // A fixture swap asked for inside the step is kept for the next update.
        self->pushDisplayState(KXPDisplayPriorityPowerup, nullptr, overlay);
        statesSeenInStep = self->getState();
    };

    for (int i = 0; i < 30 && statesSeenInStep < 0; ++i) {
        // step() is used instead of frame() because frame() also updates the assets, which would
        // apply the requests before their pending form could be checked.
        physics.step();
    }
    ASSERT_EQ(statesSeenInStep, KXPObjectStateIdle);
    EXPECT_EQ(faller->getState(), KXPObjectStateIdle);
    EXPECT_TRUE(faller->isDeathRequested());
    EXPECT_TRUE(faller->hasPendingFixture());
    // Still the model's own 44 / 20 = 2.2 m, although the overlay was pushed during the step.
    EXPECT_NEAR(fixtureSize(faller->getBody()->GetFixtureList()).x, 2.2f, 1e-4f);

    // The update runs outside the step with the world unlocked, so it may replace the fixture and
    // change the state.
    faller->update(PhysicsWorld::kStep);
    // The pending state first, the death request last: the asset ends dying.
    EXPECT_EQ(faller->getState(), KXPObjectStateDying);
    EXPECT_FALSE(faller->isDeathRequested());
    EXPECT_FALSE(faller->hasPendingFixture());
    b2Fixture* fixture = faller->getBody()->GetFixtureList();
    // The overlay is 20 points wide, so 1 m. The old fixture must be gone and the new one must
    // lead back to the asset, or later contacts would not find it.
    EXPECT_NEAR(fixtureSize(fixture).x, 1.0f, 1e-4f);
    EXPECT_EQ(fixture->GetNext(), nullptr);
    EXPECT_EQ(KXPContactListener::objectOf(fixture), faller.get());
    // The overlay's density-0 fixture leaves the dynamic body a mass to fall with.
    EXPECT_FLOAT_EQ(faller->getBody()->GetMass(), 1.0f);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(AssetObjectTest, TheGuardRefusesBodyWorkInsideAStep)
{
    PhysicsWorld physics;
    auto platform = probe(256.0f, 32.0f, sg::SGPoint(128.0f, 80.0f));
    auto faller = probe(44.0f, 44.0f, sg::SGPoint(128.0f, 118.5f));
    platform->setCollisionKind(kCharacterCollision);
    faller->setCollisionKind(kCharacterCollision);
    platform->createPhysicsBody(physics.world(), false);
    faller->createPhysicsBody(physics.world(), false);
    makeDynamic(faller.get());
    // A marker that is never dereferenced. It tells a callback that has not run yet apart from one
    // that got null back from createBody().
    b2Body* made = reinterpret_cast<b2Body*>(1);
    // Placed 500 points to the left so it touches neither of the two falling partners and its body
    // can be removed without affecting their contact.
    auto other = asset(10.0f, 10.0f, sg::SGPoint(-500.0f, 0.0f));
    other->createPhysicsBody(physics.world(), false);
    faller->onBegin = [&](ProbeAsset*, KXPObjectAsset*, b2Contact*) {
        b2BodyDef definition;
        made = KXPPhysicsGuard::createBody(physics.world(), definition);
        other->destroyPhysicsBody();
    };
    for (int i = 0; i < 30 && made == reinterpret_cast<b2Body*>(1); ++i) {
        physics.step();
    }
    // Refused and counted instead of reaching Box2D's assertion; the destruction waited for the flush.
    EXPECT_EQ(made, nullptr);
    // One count for the refused creation and one for the destruction asked for too early. More
    // than two would mean the callback ran again.
    EXPECT_EQ(KXPPhysicsGuard::violations(), 2u);
    EXPECT_EQ(other->getBody(), nullptr);
    // Three bodies were made and one was destroyed after the step, which leaves the platform and
    // the faller.
    EXPECT_EQ(physics.world()->GetBodyCount(), 2);
}

TEST_F(AssetObjectTest, DisplayOverlaysSwapImageAndFixtureByPriority)
{
    PhysicsWorld physics;
    auto hero = asset(44.0f, 44.0f, sg::SGPoint(0.0f, 0.0f));
    hero->setCollisionKind(kCharacterCollision);
    hero->createPhysicsBody(physics.world(), false);
    auto n1 = runningAnimation();
    auto n2 = runningAnimation();
    // Fetches the fixture list anew on each call, because every overlay change replaces the
    // fixture and a kept pointer would dangle.
    auto width = [&] { return fixtureSize(hero->getBody()->GetFixtureList()).x; };

    // Winds the clock to 1 s first; without that, the later check for 0 would pass even if pushing
    // did not restart the node.
    advance(n2.get());
    auto shape2 = boxShape(60.0f, 20.0f);
    hero->pushDisplayState(KXPDisplayPriorityIsoJump, n2.get(), shape2);
    EXPECT_EQ(n2->getParent(), hero.get());
    EXPECT_EQ(hero->currentDisplayPriority(), 2);
    EXPECT_FLOAT_EQ(n2->time(), 0.0f); // restarted
    // 60 / 20 = 3 m. The replacement fixture must also stay solid and keep its link to the asset,
    // just like the first one.
    EXPECT_NEAR(width(), 3.0f, 1e-4f);
    EXPECT_FALSE(hero->getBody()->GetFixtureList()->IsSensor());
    EXPECT_EQ(KXPContactListener::objectOf(hero->getBody()->GetFixtureList()), hero.get());

    auto shape1 = boxShape(80.0f, 20.0f);
    // The powerup overlay outranks the jump overlay, so its node and shape take over. The jump
    // overlay is only hidden and keeps its entry for when the powerup ends.
    hero->pushDisplayState(KXPDisplayPriorityPowerup, n1.get(), shape1);
    EXPECT_EQ(hero->currentDisplayNode(), n1.get());
    EXPECT_TRUE(n1->isVisible());
    EXPECT_FALSE(n2->isVisible());
    EXPECT_NEAR(width(), 4.0f, 1e-4f);

    // The hidden node is wound on again, so the 0 read after the pop proves that coming back into
    // view restarts it as well.
    advance(n2.get());
    // A pop names priority, node and shape together, so the matching entry is removed and not
    // simply the topmost one.
    hero->popDisplayState(KXPDisplayPriorityPowerup, n1.get(), shape1);
    EXPECT_EQ(n1->getParent(), nullptr);
    EXPECT_EQ(hero->currentDisplayNode(), n2.get());
    EXPECT_TRUE(n2->isVisible());
    EXPECT_FLOAT_EQ(n2->time(), 0.0f);
    EXPECT_NEAR(width(), 3.0f, 1e-4f);
    // A pop that matches nothing (or a node already gone) changes nothing.
    hero->popDisplayState(KXPDisplayPriorityPowerup, n1.get(), shape1);
    EXPECT_EQ(hero->displayStateCount(), 1u);

    // A character's overlay fixture takes the character filter.
    hero->setType(KXPObjectTypeCharacter);
    // The type must be set before the push, because the filter is chosen while the overlay's
    // fixture is built. No node is given here, so this overlay changes the fixture alone.
    auto shape4 = boxShape(100.0f, 20.0f);
    hero->pushDisplayState(KXPDisplayPriorityHealth, nullptr, shape4);
    b2Filter filter = hero->getBody()->GetFixtureList()->GetFilterData();
    // Category 2 with mask 1 meets fixtures of the default category 1, whose full mask accepts 2
    // in return. The shared negative group stops two characters from colliding with each other.
    EXPECT_EQ(filter.categoryBits, 2);
    EXPECT_EQ(filter.maskBits, 1);
    EXPECT_EQ(filter.groupIndex, -1);
    hero->popDisplayState(KXPDisplayPriorityHealth, nullptr, shape4);

    // The last overlay gone: the model's own shape again.
    hero->setType(0);
    hero->popDisplayState(KXPDisplayPriorityIsoJump, n2.get(), shape2);
    // -1 stands for no overlay, which keeps it distinct from a real overlay of priority 0.
    EXPECT_EQ(hero->currentDisplayPriority(), -1);
    EXPECT_NEAR(width(), 2.2f, 1e-4f);
    EXPECT_FLOAT_EQ(hero->getBody()->GetFixtureList()->GetDensity(), 0.1f);
    EXPECT_EQ(hero->getBody()->GetFixtureList()->GetNext(), nullptr);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(AssetObjectTest, OverlayPriorityZeroIsFoundAgainAndRotationMapperIsNotRestarted)
{
    auto hero = asset(44.0f, 44.0f, sg::SGPoint());
    auto move = runningAnimation();
    auto hurtA = runningAnimation();
    auto hurtB = runningAnimation();
    // The health overlays outrank the move overlay, and between two of equal priority the one
    // pushed last is shown. Popping hurtB must therefore uncover hurtA and not fall through to the
    // move node.
    hero->pushDisplayState(KXPDisplayPriorityMove, move.get(), nullptr);
    hero->pushDisplayState(KXPDisplayPriorityHealth, hurtA.get(), nullptr);
    hero->pushDisplayState(KXPDisplayPriorityHealth, hurtB.get(), nullptr);
    EXPECT_EQ(hero->currentDisplayNode(), hurtB.get());
    hero->popDisplayState(KXPDisplayPriorityHealth, hurtB.get(), nullptr);
    EXPECT_EQ(hero->currentDisplayNode(), hurtA.get());

    auto other = asset(44.0f, 44.0f, sg::SGPoint());
    auto mapper = runningAnimation();
    advance(mapper.get());
    other->pushDisplayState(KXPDisplayPriorityRotationMapper, mapper.get(), nullptr);
    EXPECT_EQ(other->currentDisplayNode(), mapper.get());
    // Other overlays go back to 0 when shown. This one keeps the time it had, so its current frame
    // is not lost by the push.
    EXPECT_FLOAT_EQ(mapper->time(), 1.0f);
}

TEST_F(AssetObjectTest, AHiddenOverlayNeverLocksTheAssetHidden)
{
    auto hero = asset(44.0f, 44.0f, sg::SGPoint());
    auto node = runningAnimation();
    hero->setTag(3); // an overlay takes its parent's tag
    hero->pushDisplayState(KXPDisplayPriorityMove, node.get(), nullptr);
    ASSERT_EQ(node->getTag(), 3);
    // Hiding the asset also hides its overlay. If update() then judged the asset by what its
    // overlay shows, neither could ever come back.
    hero->setVisible(false);
    EXPECT_FALSE(node->isVisible());
    // Without a world layer the asset is in view; its hidden overlay does not decide that.
    hero->update(PhysicsWorld::kStep);
    EXPECT_TRUE(hero->isVisible());
    EXPECT_TRUE(node->isVisible());
}

// One row of the damage table: the destroy kinds of both sides, the victim's object type, and
// whether the hit must count.
struct DamageCase {
    int attackerKind;
    int victimType;
    int victimKind;
    bool hit;
};

TEST_F(AssetObjectTest, DamageFollowsTheAttackersDestroyKind)
{
    // Read by attacker: the first kind hits units and characters of any destroy kind but not
    // powerups, the second hits only units of the opposing kind, the third hits characters and
    // opposing units, and the last hits nothing. Two units of the same side therefore do not hurt
    // each other.
    const DamageCase cases[] = {
        {kDestroyAllCollision, KXPObjectTypeUnit, kDestroyNo, true},
        {kDestroyAllCollision, KXPObjectTypeCharacter, kDestroyNo, true},
        {kDestroyAllCollision, KXPObjectTypePowerup, kDestroyNo, false},
        {kDestroyEnemyCollision, KXPObjectTypeUnit, kDestroyCollision, true},
        {kDestroyEnemyCollision, KXPObjectTypeUnit, kDestroyEnemyCollision, false},
        {kDestroyEnemyCollision, KXPObjectTypeCharacter, kDestroyNo, false},
        {kDestroyCollision, KXPObjectTypeCharacter, kDestroyNo, true},
        {kDestroyCollision, KXPObjectTypeUnit, kDestroyEnemyCollision, true},
        {kDestroyCollision, KXPObjectTypeUnit, kDestroyCollision, false},
        {kDestroyNo, KXPObjectTypeUnit, kDestroyNo, false},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.attackerKind << " -> type " << c.victimType << " kind " << c.victimKind);
        auto attacker = asset(10.0f, 10.0f, sg::SGPoint());
        auto victim = asset(10.0f, 10.0f, sg::SGPoint());
        attacker->setDestroyKind(c.attackerKind);
        victim->setType(c.victimType);
        victim->setDestroyKind(c.victimKind);
        KXPObjectAsset::applyDamage(attacker.get(), victim.get());
        // These victims are given no health component, so a hit shows directly as a death request
        // instead of lost hit points.
        EXPECT_EQ(victim->isDeathRequested(), c.hit);
        // Even without a body the request turns into the dying state at the next update.
        victim->update(0.0f);
        EXPECT_EQ(victim->getState(), c.hit ? KXPObjectStateDying : KXPObjectStateIdle);
    }
}

TEST_F(AssetObjectTest, DamageGoesToTheVictimsHealthAndSpawnersDealNone)
{
    auto attackerModel = boxObjectModel(10.0f, 10.0f, sg::SGPoint());
    auto damage = KXModelComponentDamage::create();
    damage->setDamage(2);
    damage->setDamageDelay(0.5f);
    attackerModel->asset()->addChild(damage, true);
    auto victimModel = boxObjectModel(10.0f, 10.0f, sg::SGPoint());
    auto health = KXModelComponentHealth::create();
    objects_test::set<KXAttributeFloat>(*health, "Health", 5.0f);
    victimModel->asset()->addChild(health, true);

    NodeRef<KXPObjectAsset> attacker(new KXPObjectAsset(attackerModel));
    NodeRef<KXPObjectAsset> victim(new KXPObjectAsset(victimModel));
    // By destroy kind alone this pair counts as a hit, so the refusals below come from spawning
    // and dying, not from the kinds.
    attacker->setDestroyKind(kDestroyEnemyCollision);
    victim->setType(KXPObjectTypeUnit);
    victim->setDestroyKind(kDestroyCollision);
    ASSERT_NE(victim->findHealth(), nullptr);
    EXPECT_EQ(victim->findHealth()->owner(), victim.get());

    attacker->setSpawning(true);
    KXPObjectAsset::applyDamage(attacker.get(), victim.get());
    EXPECT_EQ(victim->findHealth()->hitPoints(), 5);
    attacker->setSpawning(false);
    // An attacker that is already dying no longer deals damage, even if it still touches its
    // victim.
    attacker->setState(KXPObjectStateDying);
    KXPObjectAsset::applyDamage(attacker.get(), victim.get());
    EXPECT_EQ(victim->findHealth()->hitPoints(), 5);
    attacker->setState(KXPObjectStateIdle);
    KXPObjectAsset::applyDamage(attacker.get(), victim.get());
    // Only the third call gets through: 5 - 2 = 3. The victim has hit points left, so no death is
    // requested.
    EXPECT_EQ(victim->findHealth()->hitPoints(), 3);
    EXPECT_FALSE(victim->isDeathRequested());

    // A character asset without a damage component and without a powerup deals nothing.
    auto characterModel = KXModelController::shared()->createModel<KXModelObjectAsset>();
    characterModel->setAsset(KXModelController::shared()->createModel<KXModelAssetCharacter>());
    NodeRef<KXPObjectAsset> character(new KXPObjectAsset(characterModel));
    // This kind would destroy a plain unit in the table above. The unit survives because a
    // character needs a damage component or a powerup to deal anything.
    character->setDestroyKind(kDestroyAllCollision);
    auto plain = asset(10.0f, 10.0f, sg::SGPoint());
    plain->setType(KXPObjectTypeUnit);
    KXPObjectAsset::applyDamage(character.get(), plain.get());
    EXPECT_FALSE(plain->isDeathRequested());
}

TEST_F(AssetObjectTest, WakeUpByDistanceAlongTheGameplayDirection)
{
    PhysicsWorld physics;
    // Distances are measured from this point. At angle 0, x = 1100 lies 1100 - 100 = 1000 ahead.
    KXPObjectAsset::setTrackedPointSource([] { return sg::SGPoint(100.0f, 50.0f); });
    struct Case {
        float angle;
        sg::SGPoint position;
        bool awake;
    };
    // An asset wakes when it is less than 1000 points ahead along the gameplay direction; offsets
    // across that direction do not count, so (1099, 900) is 999 ahead and wakes. Angles run
    // clockwise: 90 points down the screen and 270 points up, so y = -940 is 50 + 940 = 990 ahead
    // at 90, and y = 1049 is 999 ahead at 270.
    const Case cases[] = {
        {0.0f, {1100.0f, 0.0f}, false}, // exactly 1000 ahead: strict comparison
        {0.0f, {1099.0f, 900.0f}, true},
        {0.0f, {-400.0f, 0.0f}, true}, // behind: at once
        {90.0f, {100.0f, -950.0f}, false}, // straight down the screen, 1000 ahead
        {90.0f, {100.0f, -940.0f}, true},
        {270.0f, {100.0f, 1049.0f}, true},
        {270.0f, {100.0f, 1050.5f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.angle << " (" << c.position.x << ", " << c.position.y << ")");
        KXPGameplaySettings::shared()->setGameplayAngleDirection(c.angle);
        auto object = asset(10.0f, 10.0f, c.position);
        object->createPhysicsBody(physics.world(), false);
        // A vertical direction has no finite slope, so the projection must not divide by the
        // direction's x part.
        EXPECT_TRUE(std::isfinite(object->gameplayDistance()));
        object->update(PhysicsWorld::kStep);
        EXPECT_EQ(object->isAwake(), c.awake) << object->gameplayDistance();
    }
    // Vertical and zero directions give finite projections.
    EXPECT_FLOAT_EQ(KXPObjectAsset::distanceAlong({1.0f, 2.0f}, {0.0f, 1.0f}, {4.0f, 7.0f}), 5.0f);
    EXPECT_FLOAT_EQ(KXPObjectAsset::distanceAlong({1.0f, 2.0f}, {0.0f, -3.0f}, {4.0f, 7.0f}), -5.0f);
    EXPECT_FLOAT_EQ(KXPObjectAsset::distanceAlong({1.0f, 2.0f}, {0.0f, 0.0f}, {4.0f, 7.0f}), 3.0f);
}

TEST_F(AssetObjectTest, WorldLayerPositionOfANestedAssetGoesThroughItsOwnTransform)
{
    NodeRef<sg::SGNode> layer(new sg::SGNode());
    NodeRef<sg::SGNode> holder(new sg::SGNode());
    // The layer's own offset of -300 must not appear in the results, because positions are
    // expressed inside the layer.
    layer->setPosition(sg::SGPoint(-300.0f, 0.0f));
    holder->setPosition(sg::SGPoint(100.0f, 20.0f));
    layer->addChild(holder.get());
    auto object = asset(10.0f, 10.0f, sg::SGPoint(10.0f, 5.0f));
    object->setWorldLayer(layer.get());
    holder->addChild(object.get());
    // The node position is mapped through the asset's own node-to-world transform as the game data
    // expects: holder + position + position.
    EXPECT_FLOAT_EQ(object->worldLayerPosition().x, 120.0f);
    EXPECT_FLOAT_EQ(object->worldLayerPosition().y, 30.0f);
    holder->removeChild(object.get(), false);
    layer->addChild(object.get());
    // A direct child of the layer takes the simple path and its position counts once.
    EXPECT_FLOAT_EQ(object->worldLayerPosition().x, 10.0f);
    layer->removeChild(object.get(), false);
    layer->removeChild(holder.get(), false);
}

TEST_F(AssetObjectTest, LoopingSoundPlaysNearTheScreenCentreOnlyWhileIdle)
{
    NodeRef<sg::SGNode> layer(new sg::SGNode());
    const sg::SGSize window = sg::SGDirector::sharedDirector()->getWinSize();
    const sg::SGPoint centre(window.width * 0.5f, window.height * 0.5f);
    // The layer stays at the origin, so layer positions equal screen positions and this object
    // starts exactly in the middle.
    auto object = asset(10.0f, 10.0f, centre);
    object->setSound(new KXSound(KXModelSound::create(), 1));
    object->updateSound(PhysicsWorld::kStep); // no world layer: nothing
    EXPECT_EQ(object->sound()->state(), KXSound::kStopped);
    object->setWorldLayer(layer.get());
    object->updateSound(PhysicsWorld::kStep);
    EXPECT_EQ(object->sound()->state(), KXSound::kPlaying);

    // Beyond half the window width plus 300 points along the gameplay direction: silent.
    object->setPosition(sg::SGPoint(centre.x + window.width * 0.5f + 301.0f, centre.y));
    object->updateSound(PhysicsWorld::kStep);
    EXPECT_EQ(object->sound()->state(), KXSound::kStopped);

    // Any state but idle stops it and keeps it from starting again.
    object->setPosition(centre);
    object->updateSound(PhysicsWorld::kStep);
    ASSERT_EQ(object->sound()->state(), KXSound::kPlaying);
    // Changing the state stops the sound at once, without an updateSound() call in between. The
    // object is still at the centre, so the later silence comes from the state and not from the
    // distance.
    object->setState(KXPObjectStateActive);
    EXPECT_EQ(object->sound()->state(), KXSound::kStopped);
    object->updateSound(PhysicsWorld::kStep);
    EXPECT_EQ(object->sound()->state(), KXSound::kStopped);
}

TEST_F(AssetObjectTest, LinearMoverFallsAsleepAfterItsSleepDistance)
{
    PhysicsWorld physics(b2Vec2(0.0f, 0.0f));
    auto mover = asset(10.0f, 10.0f, sg::SGPoint(0.0f, 0.0f));
    mover->createPhysicsBody(physics.world(), false);
    // A static body ignores its velocity; a kinematic one moves by it and is not pushed by forces.
    mover->getBody()->SetType(b2_kinematicBody);
    mover->setLinearMovement(true);
    mover->setMoveVector(sg::SGPoint(2.0f, 0.0f));
    mover->setSleepKind(kDistanceBasedSleep);

    physics.frame({mover.get()});
    EXPECT_TRUE(mover->isAwake());
    EXPECT_FALSE(mover->isAsleep());
    // The velocity is 2 * 0.05 * 32 = 3.2 m/s, which is 64 points per second, so one frame of 1/60
    // s covers about 1.07 points.
    EXPECT_NEAR(mover->travelled(), 2.0f * 32.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(mover->getBody()->GetLinearVelocity().x, 2.0f * 0.05f * 32.0f, 1e-5f);

    // No sleep distance is set by the test, so the default applies and the second frame already
    // reaches it.
    physics.frame({mover.get()});
    EXPECT_TRUE(mover->isAsleep());
    EXPECT_FLOAT_EQ(mover->getBody()->GetLinearVelocity().x, 0.0f);
    const float x = mover->getPositionX();
    // Ten more frames must not move the node: the sleeping asset neither sets its velocity again
    // nor drifts.
    physics.frame({mover.get()}, 10);
    EXPECT_FLOAT_EQ(mover->getPositionX(), x);
}

TEST_F(AssetObjectTest, DestroyingAnAssetReachesNoPartnerAndCallsItsRemovedListeners)
{
    PhysicsWorld physics;
    auto platform = probe(256.0f, 32.0f, sg::SGPoint(128.0f, 80.0f));
    auto faller = probe(44.0f, 44.0f, sg::SGPoint(128.0f, 118.5f));
    platform->setCollisionKind(kCharacterCollision);
    faller->setCollisionKind(kCharacterCollision);
    platform->createPhysicsBody(physics.world(), false);
    faller->createPhysicsBody(physics.world(), false);
    makeDynamic(faller.get());
    physics.frame({platform.get(), faller.get()}, 10);
    // Makes sure the two boxes really touch before one is destroyed; otherwise the empty log below
    // would prove nothing.
    ASSERT_NE(std::find(log.begin(), log.end(), ContactCall{"begin", platform.get(), faller.get()}), log.end());

    std::vector<std::pair<KXPObjectAsset*, KXPObjectAsset*>> removed;
    int first = 0;
    // The address of first is just the key under which the listener is registered; its value is
    // never used.
    faller->addListener(KXPAssetListenerOnRemoved, &first, [&](KXPObjectAsset* a, KXPObjectAsset* b) {
        removed.emplace_back(a, b);
    });
    // Kept for comparison only and never dereferenced, since the object is gone after reset().
    KXPObjectAsset* gone = faller.get();
    log.clear();
    // Box2D reports the end of a live contact while it destroys a body. The asset must keep that
    // call from reaching the probes, because its own derived part no longer exists by then.
    faller.reset();
    EXPECT_TRUE(log.empty()); // no end-contact with a half-destroyed object
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].first, gone);
    EXPECT_EQ(removed[0].second, nullptr);
    EXPECT_EQ(physics.world()->GetBodyCount(), 1);
    // The platform goes on alone for a few frames, which would expose a leftover pointer to its
    // former partner.
    physics.frame({platform.get()}, 3);
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
}

TEST_F(AssetObjectTest, ListenersAndCarriedObjects)
{
    auto object = asset(10.0f, 10.0f, sg::SGPoint());
    std::vector<int> calls;
    int target = 0;
    object->addListener(KXPAssetListenerOnContact, &target, [&](KXPObjectAsset*, KXPObjectAsset*) { calls.push_back(1); });
    object->addListener(KXPAssetListenerOnContact, &target, [&](KXPObjectAsset*, KXPObjectAsset*) { calls.push_back(2); });
    // Two listeners share one target, and a single removal takes away just the one added first.
    // The contact therefore reaches the second listener only and the result is {2}.
    object->removeListener(&target);
    object->removeListener(&calls); // no listener of that target: nothing
    object->beginContact(nullptr, nullptr, false);
    EXPECT_EQ(calls, std::vector<int>{2});

    auto node = runningAnimation();
    advance(node.get());
    node->setVisible(false);
    // Attaching makes the node a child, shows it and restarts its clock, which is why it was
    // hidden and wound to 1 s beforehand.
    object->attachObject(node.get());
    EXPECT_EQ(node->getParent(), object.get());
    EXPECT_TRUE(node->isVisible());
    EXPECT_FLOAT_EQ(node->time(), 0.0f);
    // Takes the node out behind the asset's back, as can happen when something else removes it.
    // Detaching must then drop the bookkeeping without removing the child a second time, and a
    // repeated detach does nothing.
    object->removeChild(node.get(), false);
    object->detachObject(node.get()); // already gone from the asset: only forgotten
    EXPECT_FALSE(object->isCarrying(node.get()));
    object->detachObject(node.get());
    EXPECT_EQ(node->getParent(), nullptr);
}

TEST_F(AssetObjectTest, InstancesAreFollowedToALimitedDepth)
{
    // createAsset() needs a creator registered for the model's type. TearDown clears it again
    // through resetHooks().
    KXPObjectAsset::registerAssetClass(KXModelObjectAsset::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) {
                                           return KXPObjectAsset::create(model);
                                       });
    auto referenced = boxObjectModel(10.0f, 10.0f, sg::SGPoint());
    auto instance = KXModelController::shared()->createModel<KXModelObjectInstance>();
    objects_test::set<KXAttributeObjectAsset>(*instance, "Reference", referenced);
    instance->setPosition(sg::SGPoint(30.0f, 40.0f));

    KXPObjectAsset* made = KXPObjectAsset::createAsset(instance);
    ASSERT_NE(made, nullptr);
    // The new asset is built from the referenced model, not from the instance, but takes the
    // instance's position of (30, 40) in place of the referenced model's own.
    EXPECT_EQ(made->getModel(), referenced);
    EXPECT_FLOAT_EQ(made->getPositionX(), 30.0f);
    EXPECT_FLOAT_EQ(made->getPositionY(), 40.0f);
    // Starting at the maximum depth leaves no level to follow, so the result is null. The same
    // limit ends the recursion when instances refer to each other in a circle.
    EXPECT_EQ(KXPObjectAsset::createAsset(instance, KXPObjectAsset::kMaxInstanceDepth), nullptr);
    // An instance without a reference makes nothing.
    EXPECT_EQ(KXPObjectAsset::createAsset(KXModelObjectInstance::create()), nullptr);
}

} // namespace
