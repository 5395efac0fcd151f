#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "description/models/KXModelChoices.h"
#include "engine/math/SGRect.h"
#include "player/objects/KXPObjectAsset.h"

class KXModelAnimation;
class KXModelObjectAssetUnit;
class KXPAnimationObject;
class KXSound;

// The general game object of a level: platform, enemy, decoration, moving obstacle, bullet or
// spawner of copies, built from a unit model whose asset is an obstacle. Its look and sounds come
// from the obstacle, its kinds from the model's choice texts (an unknown text leaves a kind at 0).
// The asset base moves it; the unit chooses its body type when it wakes (kinematic or bullet for
// linear movement, dynamic with a push for physics movement), lets objects through its one-way side,
// spawns copies while triggered, plays its dying sequence and applies position and rotation changes
// queued by logic triggers. Body types and transforms change only in the update, outside the world
// step; contact operations change flags, the pass-through list and the contact's enabled flag.
// Main thread only.
class KXPObjectAssetUnit : public KXPObjectAsset {
public:
    // What a unit asks of the parts above the objects: the input controller and the game scene.
    struct Hooks {
        // Registers a spawner under an action code (the controller triggers it while the code is held).
        std::function<void(KXPObjectAssetUnit*, int code)> addActionObject;
        // Takes a spawner out of every action list.
        std::function<void(KXPObjectAssetUnit*)> removeActionObject;
        // The running game scene's world; null when the current screen is not a game scene.
        std::function<b2World*()> sceneWorld;
        // Places a spawned copy at the spawner's transform in the scene and gives it its body.
        std::function<void(KXPObjectAssetUnit* copy, KXPObjectAssetUnit* spawner)> placeSpawned;
    };

    // Logic-trigger operations of a queued change.
    static constexpr KXLogicAffectOperation kOperationNone = KXLogicAffectOperation::kNone;
    static constexpr KXLogicAffectOperation kOperationAdd = KXLogicAffectOperation::kAdd;
    static constexpr KXLogicAffectOperation kOperationMultiply = KXLogicAffectOperation::kMultiply;
    static constexpr KXLogicAffectOperation kOperationReplace = KXLogicAffectOperation::kReplace;

    // Animations, kinds, sampled velocities and the wake-up sound from the model (see the class note).
    explicit KXPObjectAssetUnit(const std::shared_ptr<KXBaseModelObject>& model);
    // Leaves the input controller when spawning; releases both animations; deletes the wake-up sound.
    ~KXPObjectAssetUnit() override;

    // An autoreleased unit of the model.
    static KXPObjectAssetUnit* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Makes KXPObjectAsset::createAsset build units for unit models (with an obstacle asset).
    static void registerAssetClass();
    static void setHooks(const Hooks& hooks);
    static const Hooks& hooks();
    // A sample in [-1, 1] from one rand().
    static float randomUnit();

    // --- overrides ---

    // The asset's update, then the body prepared for movement, a dying unit's fixture made a sensor,
    // a triggered awake spawner's spawn, the spawn timer, queued changes and the transform notice.
    void update(float dt) override;
    // A hidden spawned copy is removed; otherwise the animation of the state shows.
    void setVisible(bool visible) override;
    // 4 swaps the idle animation for the defeated one (or goes on to 5 without one) and plays the
    // death sound; 5 leaves the input controller and takes the defeated animation out.
    void setState(int state) override;
    // The idle picture as drawn now (bounds measured again) around the position in the world layer.
    sg::SGRect boundingBox() override;
    // Once, with a body and not removed: the wake-up sound, and movement prepared for the next update.
    void wakeUp() override;
    // On: hidden, bound to the spawn action. Off: out of the controller's lists, the idle animation shown.
    void setSpawning(bool spawning) override;
    // A spawned copy's nested units never spawn.
    void setType(int type) override;
    void setOpacityFactor(float factor) override;
    // True when the collision kind is not 0.
    bool castsShadow() override;
    // No body without an idle animation; a spawner's fixture is a sensor.
    void createPhysicsBody(b2World* world, bool mayOmit) override;
    // Listeners, damage, collision wake-up, and (from the world) the one-way test.
    void beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld) override;
    // Open again; the other object leaves the pass-through list once.
    void endContact(KXPObjectAsset* other, b2Contact* contact) override;
    // Disabled for objects passing through and for the parent of a carried or linear unit.
    void preSolve(KXPObjectAsset* other, b2Contact* contact, const b2Manifold* oldManifold) override;
    // A copy of the model, placed by the scene and woken; refused while the timer runs, without a game
    // scene or inside a world step. A rate of 0 or less fires at most once per frame.
    void spawn() override;
    // 3000 removed or without wake-up, -3000 for collision wake-up, else the model's distance.
    float wakeUpDistance() override;
    // The model's "Sleep Distance" for distance sleep, else 0.
    float sleepDistance() override;
    // The idle animation as drawn at the node's scales and rotation; zero without an idle animation.
    void updateBounds() override;
    // The last one-way test's result.
    bool isCollisionEnabled() override;

    // --- logic-trigger changes, applied at the next update ---

    void setPendingPositionX(KXLogicAffectOperation operation, float value);
    void setPendingPositionY(KXLogicAffectOperation operation, float value);
    void setPendingRotation(KXLogicAffectOperation operation, float value);

    // --- queries ---

    std::shared_ptr<KXModelObjectAssetUnit> unitModel() const;
    KXPAnimationObject* idleAnimation() const { return m_idleAnimation; }
    KXPAnimationObject* defeatedAnimation() const { return m_defeatedAnimation; }
    sg::SGRect bounds() const { return m_bounds; }
    bool isMovementPending() const { return m_movementPending; }
    const std::vector<std::uint32_t>& passThroughIds() const { return m_passThroughIds; }
    // Called at the end of every cycle of the defeated animation: 4 goes on to 5.
    void onDefeatedAnimationFinished();

protected:
    // The idle animation advances in state 0 only, the defeated one in state 4 only.
    bool advancesChild(const sg::SGNode* child) const override;

private:
    struct PendingChange {
        float value = 0.0f;
        KXLogicAffectOperation operation = kOperationNone;
    };

    KXPAnimationObject* makeAnimation(const std::shared_ptr<KXModelAnimation>& model);
    // The physics or linear body type, chosen once the unit is awake.
    void prepareMovement();
    void applyPendingChanges();
    static float applyChange(float component, const PendingChange& change);
    // The world-manifold normal from this unit towards the other body, in this body's frame.
    b2Vec2 contactNormal(b2Contact* contact) const;
    bool oneWayOpen(KXPObjectAsset* other, b2Contact* contact) const;
    void leaveController();

    KXPAnimationObject* m_idleAnimation = nullptr;
    KXPAnimationObject* m_defeatedAnimation = nullptr;
    sg::SGRect m_bounds;
    bool m_movementPending = false;
    bool m_collisionOpen = true;
    std::vector<std::uint32_t> m_passThroughIds;
    PendingChange m_pendingX;
    PendingChange m_pendingY;
    PendingChange m_pendingRotation;
    KXSound* m_wakeUpSound = nullptr;
    // A zero-rate spawner fired and no time has passed since (at most one copy per frame).
    bool m_firedWithoutTime = false;
};
