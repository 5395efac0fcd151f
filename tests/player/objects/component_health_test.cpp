/*
 * Checks how a health component turns its model into hit points, refuses or accepts hits, and
 * carries out hurt effects and death. A test fills a health model, wraps it in a unit model and
 * makes an asset from it, then hits the asset's component with damage() and drives it with
 * update(). A hit only lowers the points and records what is due; the overlay and the death follow
 * in a later update. Two kinds of time are at work: cooldowns read the test clock g_now, while the
 * death countdown and the animations advance by the step given to update(). The last test covers
 * the component base class, whose input subscriptions must end with the component.
 */
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "audio/sound/KXSound.h"
#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/components/KXModelComponentDamage.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/components/KXModelComponentIsoJump.h"
#include "description/models/components/KXModelComponentMotor.h"
#include "description/models/components/KXModelComponentMove.h"
#include "description/models/components/KXModelComponentRotationMapper.h"
#include "description/models/components/KXModelComponentSlide.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"
#include "description/store/KXModelController.h"
#include "player/objects/KXComponent.h"
#include "player/objects/KXComponentHealth.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/objects/KXPInputController.h"
#include "tests/player/objects/ObjectModels.h"

using objects_test::set;

namespace {

// The clock the health components read in these tests, in microseconds.
std::int64_t g_now = 1000000;
// A plain function reading a variable at namespace scope, because setClock takes its address. Time
// stands still until a test adds to g_now; update() does not move it, so a test can let a cooldown
// run out without advancing a death countdown, and the other way round.
std::int64_t testClock()
{
    return g_now;
}

// The health is passed as the raw float of the attribute, so tests can hand in fractions and
// negative values and see what the component makes of them. The death delay is in seconds.
std::shared_ptr<KXModelComponentHealth> healthModel(float health, float deathDelay)
{
    auto model = KXModelComponentHealth::create();
    set<KXAttributeFloat>(*model, "Health", health);
    set<KXAttributeFloat>(*model, "Death Delay", deathDelay);
    return model;
}

// A one-piece animation of that duration.
std::shared_ptr<KXModelAnimation> hurtAnimation(float duration, bool loop)
{
    auto animation = KXModelAnimation::create();
    set<KXAttributeFloat>(*animation, "Speed", 1.0f);
    animation->setDuration(duration);
    animation->setLoop(loop);
    // The one piece is needed: the health component leaves out an animation without pieces, and
    // hurtAnimation() would then be null.
    animation->addChild(KXModelObjectImage::create(), true);
    return animation;
}

// A unit model whose obstacle asset carries the given component models, with a 1 x 1 m box shape.
std::shared_ptr<KXModelObjectAssetUnit> unitModel(const std::vector<std::shared_ptr<KXModelComponent>>& components)
{
    // An empty list is valid and gives an asset with no component models, which is how the contact
    // test makes an attacker without a damage component.
    auto obstacle = KXModelAssetObstacle::create();
    for (const auto& component : components) {
        obstacle->addChild(component, true);
    }
    auto unit = KXModelObjectAssetUnit::create();
    unit->setAsset(obstacle);
    return unit;
}

class ComponentHealthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model store, the clock and the violation count are shared by the whole process, so
        // each test starts by setting them to a known state. The clock starts at 1000000, i.e. one
        // second.
        KXModelController::shared()->clear();
        KXComponentHealth::setClock(&testClock);
        KXPPhysicsGuard::resetViolations();
        g_now = 1000000;
    }
    void TearDown() override
    {
        KXPObjectAsset::resetHooks();
        KXComponentHealth::setClock(nullptr);
        KXPInputController::purge();
        // Hit sounds that delete themselves when done never finish on the null device: they go with the test.
        // One at a time: stopping one runs the engine's update, where another may finish and go.
        while (!KXSound::liveSounds().empty()) {
            // The loop ends only because a deleted sound leaves liveSounds(). The list is asked
            // for again on each pass, so no pointer or iterator is kept across a delete.
            delete KXSound::liveSounds().front();
        }
        KXModelController::shared()->clear();
    }

    // A plain asset of a unit model whose asset carries the health model, with a static body in the
    // test's world; retained by the test.
    KXPObjectAsset* assetWith(const std::shared_ptr<KXModelComponentHealth>& health)
    {
        KXPObjectAsset* asset = KXPObjectAsset::create(unitModel({health}));
        // This reference is given back in the fixture's destructor, so the pointer stays usable
        // for the whole test, even after the asset has gone to the dying state.
        asset->retain();
        b2BodyDef definition;
        asset->setBody(world.CreateBody(&definition));
        assets.push_back(asset);
        return asset;
    }

    // Runs after TearDown but before the members are destroyed, so the world still exists while
    // the assets that hold its bodies are released. Releasing them after the world had gone would
    // leave them with dangling body pointers.
    ~ComponentHealthTest() override
    {
        for (KXPObjectAsset* asset : assets) {
            asset->release();
        }
    }

    b2World world{b2Vec2(0.0f, -10.0f)};
    std::vector<KXPObjectAsset*> assets;
};

TEST_F(ComponentHealthTest, FactoryMakesHealthAndNothingForKindsWithoutARuntimeComponent)
{
    auto health = healthModel(3.0f, 0.0f);
    KXComponent* made = KXComponent::create(health);
    ASSERT_NE(made, nullptr);
    // Compares the exact dynamic type; a class derived from KXComponentHealth would fail here,
    // where a dynamic_cast would let it pass.
    EXPECT_EQ(typeid(*made), typeid(KXComponentHealth));
    EXPECT_EQ(made->model(), health);
    EXPECT_EQ(made->asHealth(), made);
    EXPECT_FALSE(made->isActive()) << "components start inactive";
    EXPECT_EQ(made->object(), nullptr) << "the caller gives the owner";
    // The component was never added to an object, so the test owns it and has to delete it.
    delete made;

    // The movement kinds have their own runtime components (checked with them).
    const std::vector<std::shared_ptr<KXModelComponent>> none = {
        KXModelComponentDamage::create(),
        nullptr,
    };
    // The list includes a null model, which must give no component rather than a crash; the
    // failure message has to check for it too before asking for the class name.
    for (const auto& model : none) {
        EXPECT_EQ(KXComponent::create(model), nullptr) << (model ? model->className() : "null");
    }
}

TEST_F(ComponentHealthTest, AssetsGetTheirHealthFromTheAssetModel)
{
    KXPObjectAsset* asset = assetWith(healthModel(4.0f, 0.0f));
    KXComponentHealth* health = asset->findHealth();
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->object(), asset);
    EXPECT_EQ(health->owner(), asset);
    EXPECT_EQ(health->hitPoints(), 4);
}

TEST_F(ComponentHealthTest, HitPointsComeFromHealthAndAreAtLeastOne)
{
    const struct {
        float health;
        int points;
    } cases[] = {{5.0f, 5}, {2.9f, 2}, {0.0f, 1}, {-3.0f, 1}};
    // The float is cut, not rounded, and then raised to at least 1: 2.9 gives 2, while 0 and -3
    // both give 1, so no component starts out dead.
    for (const auto& c : cases) {
        KXComponent* component = KXComponent::create(healthModel(c.health, 0.0f));
        EXPECT_EQ(component->asHealth()->hitPoints(), c.points) << c.health;
        delete component;
    }
}

TEST_F(ComponentHealthTest, DamageWaitsForTheVictimsCooldown)
{
    KXComponentHealth* health = assetWith(healthModel(10.0f, 0.0f))->findHealth();
    ASSERT_NE(health, nullptr);

    // The first hit comes at 1000000 with a cooldown of 0.5 s, so the victim can be hit again from
    // 1500000 on. At 1499999 a hit is still refused, and one microsecond later it is accepted: the
    // end of the cooldown is already outside it.
    EXPECT_TRUE(health->damage(2, 0.5f));
    EXPECT_EQ(health->hitPoints(), 8);
    EXPECT_TRUE(health->isHurtPending());
    EXPECT_FALSE(health->damage(2, 0.5f)) << "a second hit in the same frame";
    g_now += 499999;
    EXPECT_FALSE(health->damage(2, 0.0f)) << "any attacker waits for the victim's cooldown";
    g_now += 1;
    EXPECT_TRUE(health->damage(2, 0.0004f)) << "the cooldown has run out";
    EXPECT_EQ(health->hitPoints(), 6);
    // The hit before asked for 0.4 ms, which becomes 0 whole milliseconds, so its cooldown ends at
    // the moment it starts and this hit counts with the clock unmoved. The points go 10, 8, 6, 5,
    // 4.
    EXPECT_TRUE(health->damage(1, 0.0f)) << "0.0004 s truncates to 0 ms";
    EXPECT_EQ(health->cooldownEnd(), g_now);
    EXPECT_TRUE(health->damage(1, -1.0f)) << "a negative cooldown blocks nothing";
    EXPECT_EQ(health->hitPoints(), 4);
}

TEST_F(ComponentHealthTest, KillingHitStartsTheDeathDelayAndRefusesLaterHits)
{
    KXPObjectAsset* asset = assetWith(healthModel(3.0f, 1.5f));
    KXComponentHealth* health = asset->findHealth();
    ASSERT_NE(health, nullptr);

    // Five points of damage against three leave 0, not -2: the points stop at zero.
    EXPECT_TRUE(health->damage(5, 0.0f));
    EXPECT_EQ(health->hitPoints(), 0);
    EXPECT_FALSE(health->isHurtPending()) << "no hurt animation for the killing hit";
    EXPECT_TRUE(health->isDying());
    EXPECT_FLOAT_EQ(health->deathCountdown(), 1.5f);
    // Ten seconds put the clock well past any cooldown, so the next refusal can only come from the
    // points being gone. The death countdown is untouched by this, as the updates below show.
    g_now += 10000000;
    EXPECT_FALSE(health->damage(1, 0.0f)) << "no hits once the points are gone";

    // 0.25 s steps: the countdown reaches 0 in the sixth update, which asks for the death.
    for (int step = 1; step <= 5; ++step) {
        asset->update(0.25f);
        EXPECT_NE(asset->getState(), KXPObjectStateDying) << step;
    }
    // After five steps 1.5 - 5 * 0.25 = 0.25 s remain, and this sixth step uses them up. Both
    // numbers are exact in binary floating point, so the countdown meets zero without a rounding
    // error that could cost another step.
    asset->update(0.25f);
    EXPECT_FALSE(health->isDying());
    EXPECT_EQ(asset->getState(), KXPObjectStateDying);
    // Puts the asset back by hand so that a repeated request would show: if the component asked
    // again, the next update would return it to dying.
    asset->setState(KXPObjectStateIdle);
    asset->update(0.25f);
    EXPECT_EQ(asset->getState(), KXPObjectStateIdle) << "the death is asked for once";
}

// Applies the damage rule from inside the world step, as a contact handler does.
class HitOnContact : public b2ContactListener {
public:
    void BeginContact(b2Contact*) override
    {
        // Box2D keeps the world locked while it steps, and bodies and fixtures must not be created
        // or destroyed then. Recording the lock proves that the hit really came at such a moment.
        locked = world->IsLocked();
        KXPObjectAsset::applyDamage(attacker, victim);
        // The victim has a single hit point, so zero points mean that this one hit was accepted.
        taken = victim->findHealth()->hitPoints() == 0;
    }
    // The three pointers are borrowed and have no check for null in BeginContact, so they must be
    // set before the world steps.
    b2World* world = nullptr;
    KXPObjectAsset* attacker = nullptr;
    KXPObjectAsset* victim = nullptr;
    bool locked = false;
    bool taken = false;
};

TEST_F(ComponentHealthTest, DeathFromAHitInsideTheStepHappensInTheNextUpdate)
{
    KXPObjectAsset* victim = assetWith(healthModel(1.0f, 0.0f));
    ASSERT_NE(victim->findHealth(), nullptr);
    victim->setType(KXPObjectTypeUnit);
    KXPObjectAsset* attacker = KXPObjectAsset::create(unitModel({}));
    attacker->setDestroyKind(kDestroyAllCollision);

    // Two overlapping bodies of the test's own: the victim's health is hit by their contact.
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    // Both bodies come from the same definition and so share one position, which makes their boxes
    // overlap and touch in the very first step. They are dynamic because Box2D makes no contact
    // between two bodies when neither is dynamic.
    b2Body* a = world.CreateBody(&definition);
    b2Body* b = world.CreateBody(&definition);
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    a->CreateFixture(&box, 1.0f);
    b->CreateFixture(&box, 1.0f);
    HitOnContact listener;
    listener.world = &world;
    listener.attacker = attacker;
    listener.victim = victim;
    world.SetContactListener(&listener);

    world.Step(1.0f / 60.0f, 6, 6);
    EXPECT_TRUE(listener.locked);
    EXPECT_TRUE(listener.taken) << "an asset without a damage component deals 1 point";
    EXPECT_EQ(victim->getState(), KXPObjectStateIdle) << "nothing changes inside the step";
    // The asset has not even been asked to die yet: at this point only the health component knows
    // that the points are gone, and its next update passes this on.
    EXPECT_FALSE(victim->isDeathRequested());

    victim->update(1.0f / 60.0f);
    EXPECT_EQ(victim->getState(), KXPObjectStateDying) << "a death delay of 0 asks in the first update";
    EXPECT_EQ(KXPPhysicsGuard::violations(), 0u);
    // The listener is a local variable and the world outlives it as a member of the fixture, so
    // the world must let go of the pointer before the test returns.
    world.SetContactListener(nullptr);
}

TEST_F(ComponentHealthTest, HurtAnimationShowsAsTheTopOverlayForOneCycle)
{
    auto model = healthModel(5.0f, 0.0f);
    // Set before the asset is made, since the health component already has its hurt animation when
    // the asset comes back from assetWith.
    set<KXAttributeAnimation>(*model, "Taking Damage Anim.", hurtAnimation(0.5f, true));
    KXPObjectAsset* asset = assetWith(model);
    asset->setZOrder(7);
    KXComponentHealth* health = asset->findHealth();
    ASSERT_NE(health, nullptr);
    KXPAnimationObject* hurt = health->hurtAnimation();
    ASSERT_NE(hurt, nullptr);
    EXPECT_FALSE(hurt->isVisible());
    EXPECT_EQ(asset->displayStateCount(), 0u) << "not shown before a hit";

    // The cooldown of 0 matters for the second hit below, which comes at the same clock time and
    // would otherwise be refused.
    ASSERT_TRUE(health->damage(1, 0.0f));
    EXPECT_EQ(asset->displayStateCount(), 0u) << "shown by the next update, not inside the hit";
    asset->update(0.1f);
    EXPECT_EQ(asset->currentDisplayPriority(), 0);
    EXPECT_EQ(asset->currentDisplayNode(), hurt);
    EXPECT_EQ(hurt->getParent(), asset);
    EXPECT_TRUE(hurt->isVisible());

    // A second hit during the cycle restarts it without stacking it.
    asset->update(0.3f);
    const float before = hurt->time();
    EXPECT_GT(before, 0.0f);
    ASSERT_TRUE(health->damage(1, 0.0f));
    // A step of zero length lets the component handle the pending hit without moving the animation
    // on, so a smaller time can only come from the restart.
    asset->update(0.0f);
    EXPECT_EQ(asset->displayStateCount(), 1u);
    EXPECT_LT(hurt->time(), before);

    // The looping animation pops itself at the end of its cycle.
    for (int i = 0; i < 8 && asset->displayStateCount() > 0; ++i) {
        asset->update(0.1f);
    }
    EXPECT_EQ(asset->displayStateCount(), 0u);
    EXPECT_FALSE(hurt->isVisible());
    EXPECT_EQ(health->hitPoints(), 3);
}

TEST_F(ComponentHealthTest, DyingOwnerDropsTheOverlay)
{
    auto model = healthModel(5.0f, 0.0f);
    set<KXAttributeAnimation>(*model, "Taking Damage Anim.", hurtAnimation(1.0f, false));
    KXPObjectAsset* asset = assetWith(model);
    KXComponentHealth* health = asset->findHealth();
    ASSERT_TRUE(health->damage(1, 0.0f));
    asset->update(0.1f);
    ASSERT_EQ(asset->currentDisplayNode(), health->hurtAnimation());
    // Only 0.1 s of the 1 s animation has been shown, so it cannot have ended by itself: the
    // change of state is what removes it.
    asset->setState(KXPObjectStateDying);
    EXPECT_EQ(asset->displayStateCount(), 0u);
    EXPECT_FALSE(health->hurtAnimation()->isVisible());
}

TEST_F(ComponentHealthTest, HitSoundPlaysOnTheWorldChannelAndEmptyAnimationsAreDropped)
{
    auto model = healthModel(5.0f, 0.0f);
    auto sound = KXModelSound::create();
    set<KXAttributeSound>(*model, "Taking Damage Sound", sound);
    auto empty = KXModelAnimation::create();
    set<KXAttributeAnimation>(*model, "Taking Damage Anim.", empty);
    KXPObjectAsset* asset = assetWith(model);
    KXComponentHealth* health = asset->findHealth();
    EXPECT_EQ(health->hurtAnimation(), nullptr) << "an animation without pieces is left out";

    // The list of live sounds is global, so the test compares against its size before the hit
    // instead of expecting exactly one sound.
    const std::size_t before = KXSound::liveSounds().size();
    ASSERT_TRUE(health->damage(1, 0.0f));
    asset->update(0.1f);
    const std::vector<KXSound*> sounds = KXSound::liveSounds();
    ASSERT_EQ(sounds.size(), before + 1);
    EXPECT_EQ(sounds.back()->model(), sound);
    EXPECT_EQ(sounds.back()->channel(), 1);
    EXPECT_TRUE(sounds.back()->deleteWhenFinished);
    EXPECT_EQ(asset->displayStateCount(), 0u);
}

// A component that subscribes to input codes the way the movement components do.
class SubscribingComponent : public KXComponent {
public:
    // The callback captures this, so a subscription that outlived the component would call into
    // freed memory; that is why the component has to unsubscribe on destruction.
    void listen(int code) { subscribeToInput(code, [this](sg::SGObject*) { ++calls; }, 0); }
    int calls = 0;
};

TEST_F(ComponentHealthTest, ComponentsUnsubscribeEverythingFromTheControllerTheyUsed)
{
    auto* first = new KXPInputController();
    auto* component = new SubscribingComponent();
    component->listen(KXPInputActionPressed);
    component->listen(KXPInputActionPressed);
    component->listen(KXPInputActionJump);
    // Subscribing twice to the same code gives two entries, not one, so removal has to take out
    // every one of them.
    EXPECT_EQ(first->subscriptionCount(component), 3);

    // A newer controller becomes current; the component's subscriptions stay with the first.
    auto* second = new KXPInputController();
    ASSERT_EQ(KXPInputController::current(), second);
    // Subscribes under the component's address directly on the controller, past subscribeToInput,
    // so the component knows nothing of this entry. It must survive the delete below, which shows
    // that the component cleans up only where it subscribed itself, not on whichever controller is
    // current.
    second->subscribe(KXPInputActionPressed, static_cast<const void*>(component), nullptr, 0);
    delete component;
    EXPECT_TRUE(first->subscriptions(KXPInputActionPressed).empty()) << "every entry, not the first per code";
    EXPECT_TRUE(first->subscriptions(KXPInputActionJump).empty());
    EXPECT_EQ(second->subscriptions(KXPInputActionPressed).size(), 1u) << "a controller it never used is left alone";
    delete first;

    // After a purge no controller is made just to unsubscribe.
    auto* late = new SubscribingComponent();
    late->listen(KXPInputActionReleased);
    KXPInputController::purge();
    ASSERT_EQ(KXPInputController::current(), nullptr);
    delete late;
    EXPECT_EQ(KXPInputController::current(), nullptr);
}

} // namespace
