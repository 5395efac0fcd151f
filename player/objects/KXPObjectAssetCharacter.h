#pragma once

#include <functional>
#include <memory>
#include <set>

#include <box2d/box2d.h>

#include "engine/math/SGPoint.h"
#include "player/objects/KXPObjectAsset.h"

class KXModelAnimation;
class KXModelObjectAssetCharacter;
class KXModelSound;
class KXPAnimationObject;
class KXSound;

// What a character is doing (stateBits).
enum KXPCharacterStateBits : int {
    KXPCharacterJumpForce = 0x1,
    KXPCharacterMoving = 0x2,
    KXPCharacterLeanLeft = 0x4,
    KXPCharacterLeanRight = 0x8,
    KXPCharacterGrounded = 0x10,
    KXPCharacterShooting = 0x20,
    KXPCharacterBouncePending = 0x40,
};

// The player's character: a dynamic body steered by the input controller through move, jump, lean
// and shoot actions, by velocities (physics movement) or by a mouse joint dragging it towards a
// target (direct movement). It finds the ground with two crossing ray casts under its box (run from
// its own update, never inside a step), plays its default, move, jump, shooting and death
// animations, carries a bullet spawner and holds the powerups in effect. Damage without a health
// component, or a health component running out, makes it die (state 4); state 4 admits only 5.
// Main thread only.
class KXPObjectAssetCharacter : public KXPObjectAsset {
public:
    // What the character asks of the parts above the objects: the input controller and the scene.
    struct Hooks {
        // Called at state 5: take the character out of the controller.
        std::function<void(KXPObjectAssetCharacter*)> removed;
        // Called at state 4: release the shoot action (code 8) on the controller.
        std::function<void()> releaseShoot;
        // Called at state 4 when a game scene runs: the camera flash and shake of the death.
        std::function<void(float flash, float shake)> deathCamera;
    };

    // Mouse-joint values of direct movement.
    static constexpr float kJointMaxForce = 10000.0f;
    static constexpr float kJointFrequency = 10.0f;
    static constexpr float kJointDampingRatio = 1.0f;
    // How far a move may carry the target of direct movement ahead of the body on either axis, in
    // points: as far as the body goes in a second at the physics engine's top speed (2 metres a step,
    // 60 steps). The joint pulls at full force long before, so the body moves the same; the bound
    // keeps a runaway input or placement from taking the target, and the camera that follows it, out
    // of the world.
    static constexpr float kMaxTargetLead = 2400.0f;

    // Loads the character's gameplay values into the shared settings and builds its animations and
    // shoot sound from the character asset.
    explicit KXPObjectAssetCharacter(const std::shared_ptr<KXBaseModelObject>& model);
    // Destroys the mouse joint and its anchor; releases the animations; deletes the shoot sound.
    ~KXPObjectAssetCharacter() override;

    // An autoreleased character of the model (no settings-controller choice; see createAsset).
    static KXPObjectAssetCharacter* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Makes KXPObjectAsset::createAsset build characters for KXModelObjectAssetCharacter models.
    static void registerAssetClass();
    static void setHooks(const Hooks& hooks);
    static const Hooks& hooks();

    // --- overrides ---

    // Node position and rotation from the body, the object update (not the asset's), then jump force,
    // bounce, ground check, lean, movement, death fall and requested death.
    void update(float dt) override;
    // Chooses the animation by state; hides them all when invisible or when an overlay shows.
    void setVisible(bool visible) override;
    // 4 refused while a powerup is active; nothing leaves 5, and 4 admits only 5.
    void setState(int state) override;
    // The first fixture's box, moved by the mouse joint's offset; zeros without an active body.
    sg::SGRect getBodyAABB() override;
    bool castsShadow() override;
    // Direct movement: a target at the node and full joint force, or no force when inactive.
    void setActive(bool active) override;
    // A dynamic body with the character filter, the mouse joint of direct movement and the bullet
    // spawner.
    void createPhysicsBody(b2World* world, bool mayOmit) override;
    // Listeners, then (not dying) the character's damage to the other.
    void beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld) override;
    // No contact with characters that are units or with spawners; friction by the slope.
    void preSolve(KXPObjectAsset* other, b2Contact* contact, const b2Manifold* oldManifold) override;
    // Nothing while a path carries it or for a direction that is not finite; otherwise moving or idle,
    // turning the image when asked.
    void setMoveDirection(const sg::SGPoint& direction) override;
    bool hasActivePowerup() const override;
    // The asset's overlay rules, then a massless fixture is given a mass (see keepMassPositive).
    void pushDisplayState(int priority, KXPAnimationObject* node, const std::shared_ptr<KXModelPolygon>& shape) override;
    void popDisplayState(int priority, KXPAnimationObject* node, const std::shared_ptr<KXModelPolygon>& shape) override;
    // 100 while any powerup is active, else 0.
    virtual float activePowerupValue() const;

    // --- actions ---

    void move(float dx, float dy);
    void setVelocity(float vx, float vy);
    void jump();
    // Stops the jump's force; released before any update pushed (a tap), after the next update's
    // push, so a tap jumps as the shortest press does.
    void releaseJump();
    void startLeanLeft();
    void stopLeanLeft();
    void startLeanRight();
    void stopLeanRight();
    void shoot(bool pressed);
    // A coordinate that is not finite is not taken: that axis keeps its target. A finite one is held
    // within kMaxTargetLead of the body (once there is one), as every move of the target is.
    void setMoveTarget(const sg::SGPoint& point);
    sg::SGPoint moveTarget() const { return m_moveTarget; }
    // The body (and every body jointed to it) moved so that the character sits at the point.
    void setBodyPosition(const sg::SGPoint& point);
    bool isDirectMovement() const;
    void land(bool grounded);
    // The ground probe of physics movement; run by the update.
    void checkGround();

    void addActivePowerup(const void* powerup) { m_activePowerups.insert(powerup); }
    void removeActivePowerup(const void* powerup) { m_activePowerups.erase(powerup); }
    void clearActivePowerups() { m_activePowerups.clear(); }
    std::size_t activePowerupCount() const { return m_activePowerups.size(); }

    // --- queries ---

    std::shared_ptr<KXModelObjectAssetCharacter> characterModel() const;
    int stateBits() const { return m_stateBits; }
    bool isGrounded() const { return (m_stateBits & KXPCharacterGrounded) != 0; }
    int jumpCount() const { return m_jumpCount; }
    float jumpTimer() const { return m_jumpTimer; }
    sg::SGPoint moveInput() const { return m_moveInput; }
    sg::SGPoint impulse() const { return m_impulse; }
    float leanMultiplier() const { return m_leanMultiplier; }
    void setLeanMultiplier(float multiplier) { m_leanMultiplier = multiplier; }
    bool isFallPending() const { return m_fallPending; }
    b2MouseJoint* mouseJoint() const { return m_mouseJoint; }
    b2Body* anchorBody() const { return m_anchorBody; }
    KXPAnimationObject* defaultAnimation() const { return m_defaultAnimation; }
    KXPAnimationObject* shootingAnimation() const { return m_shootingAnimation; }
    KXPAnimationObject* jumpAnimation() const { return m_jumpAnimation; }
    KXPAnimationObject* moveAnimation() const { return m_moveAnimation; }
    KXPAnimationObject* deathAnimation() const { return m_deathAnimation; }
    // The bullet spawner unit, or null.
    KXPObjectAsset* bulletSpawner() const { return m_bulletSpawner; }

private:
    KXPAnimationObject* makeAnimation(const std::shared_ptr<KXModelAnimation>& model, bool visible);
    // Replaces the first fixture by the current overlay's shape (or the model's) at the node's scale.
    void refitFixture();
    // Overlay fixtures keep the density of their definition, which may be 0: a dynamic body without
    // mass would stand frozen in the air, so it gets a mass of 1 (no rotational inertia).
    void keepMassPositive();
    // Stiffness and damping of the mouse joint from the body's current mass.
    void tuneMouseJoint();
    void setLinearVelocity(const b2Vec2& velocity);
    // Moves the target of direct movement by (dx, dy), finite and within kMaxTargetLead of the body.
    void stepMoveTarget(float dx, float dy);
    // The one place the target is set: each axis within kMaxTargetLead of the body (unless the body
    // already fell farther behind), an infinite one at that reach, and not a number not taken.
    void moveTargetTo(const sg::SGPoint& point);
    void showOnly(KXPAnimationObject* chosen);
    void startDeath();
    void startFall();

    float m_leanMultiplier = 1.0f;
    KXPAnimationObject* m_defaultAnimation = nullptr;
    KXPAnimationObject* m_shootingAnimation = nullptr;
    KXPAnimationObject* m_jumpAnimation = nullptr;
    KXPAnimationObject* m_deathAnimation = nullptr;
    KXPAnimationObject* m_moveAnimation = nullptr;
    sg::SGPoint m_moveTarget;
    b2MouseJoint* m_mouseJoint = nullptr;
    b2Body* m_anchorBody = nullptr;
    // The body mass the joint's stiffness was computed for.
    float m_jointMass = 0.0f;
    sg::SGPoint m_moveInput;
    sg::SGPoint m_impulse;
    int m_stateBits = 0;
    float m_jumpTimer = 0.0f;
    int m_jumpCount = 0;
    // A jump started that no update has pushed yet.
    bool m_jumpForceUnapplied = false;
    // The jump was released before its first push: the force stops after the next update's.
    bool m_jumpReleaseDeferred = false;
    sg::SGPoint m_lastBounceForce;
    float m_tilt = 0.0f;
    bool m_fallPending = false;
    std::set<const void*> m_activePowerups;
    b2WorldManifold m_contactManifold;
    KXSound* m_shootSound = nullptr;
    KXPObjectAsset* m_bulletSpawner = nullptr;
};
