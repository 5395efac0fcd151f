#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <box2d/box2d.h>

#include "description/attributes/KXTypeIdentity.h"
#include "engine/math/SGPoint.h"
#include "player/objects/KXPObject.h"

class KXComponent;
class KXModelAsset;
class KXModelComponent;
class KXModelObject;
class KXModelPolygon;
class KXPAnimationObject;
class KXPGameplaySettings;
class KXSound;

// Kind of a listener on an asset: called when the asset is removed (state 5, other asset null) or
// when a contact with it begins (other asset = the partner).
enum KXPAssetListenerKind : int {
    KXPAssetListenerOnRemoved = 0,
    KXPAssetListenerOnContact = 1,
};

// collisionKind: 0 gets a sensor fixture.
enum KXPCollisionKind : int { kNoCollision = 0, kCharacterCollision = 1 };
// destroyKind: read by the damage rule.
enum KXPDestroyKind : int {
    kDestroyNo = 0,
    kDestroyCollision = 1,
    kDestroyEnemyCollision = 2,
    kDestroyAllCollision = 3,
};
// wakeUpKind (set and used by the unit).
enum KXPWakeupKind : int { kNoWakeup = 0, kTimeBasedWakeup = 1, kCollisionBasedWakeup = 2 };
// sleepKind.
enum KXPSleepKind : int { kNoSleep = 0, kDistanceBasedSleep = 1 };
// objectType of units and logic triggers (0: none).
enum KXPUnitObjectType : int { kPlatformObjectType = 1, kEnemyObjectType = 2, kDecorationObjectType = 3 };

// Display-overlay priorities (lower number wins; among equals the last pushed).
enum KXPDisplayPriority : int {
    KXPDisplayPriorityHealth = 0,
    KXPDisplayPriorityPowerup = 1,
    KXPDisplayPriorityIsoJump = 2,
    KXPDisplayPriorityRotationMapper = 3,
    KXPDisplayPriorityMove = 4,
};

// Base of every game object in the physics world: an object model turned into a
// positioned node with behaviour components and a Box2D body made from the model's collision shape.
// It receives the contact calls of the world (through KXPContactListener, during the step), applies
// damage between objects, wakes up and falls asleep by distance along the gameplay direction, moves
// kinematically by its move vector, fades its looping sound with its distance from the screen centre,
// keeps a stack of display overlays that replace its image and fixture, carries animation objects and
// calls listeners when it is removed or touched.
//
// Physics rule: nothing here creates or destroys a body or fixture inside a world step. Contact
// operations only set flags or request states (KXPObject::requestState, requestDeath); a fixture swap
// asked for while the world is locked (an overlay pushed from a contact) is kept and applied by the
// next update. Every body and fixture is made and destroyed through KXPPhysicsGuard, which counts
// (and refuses) any attempt inside a step.
//
// Metres: 20 points per metre (kMetresPerPoint 0.05); body angle = node rotation x -0.017453292.
// Main thread only.
class KXPObjectAsset : public KXPObject {
public:
    // A listener's call: (this asset, other asset or null).
    using ListenerCallback = std::function<void(KXPObjectAsset* asset, KXPObjectAsset* other)>;
    // Makes the asset for a model of one exact class (subclasses register themselves); null when it
    // cannot. The result is autoreleased.
    using AssetMaker = std::function<KXPObjectAsset*(const std::shared_ptr<KXBaseModelObject>& model)>;
    // Makes the runtime component of a component model (KXComponent::create); null when none.
    using ComponentFactory = std::function<KXComponent*(const std::shared_ptr<KXModelComponent>& model)>;
    // Replaces KXComponentHealth::damage(amount, delay) in the damage rule (tests); none by default.
    using HealthDamage = std::function<void(KXComponentHealth* health, int amount, float delay)>;

    static constexpr float kMetresPerPoint = 0.05f;
    static constexpr float kPointsPerMetre = 20.0f;
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr float kRadiansToDegrees = 57.29578f;
    // Instance models nested deeper than this make no asset (guards against cyclic references).
    static constexpr int kMaxInstanceDepth = 8;

    // Set-up from the object model: position, rotation and scale from the model (state 0, time 0),
    // the idle sound on channel 1, and one component per component model of the model's asset.
    explicit KXPObjectAsset(const std::shared_ptr<KXBaseModelObject>& model);
    // Sets state 5 (calls the on-removed listeners), zeroes the fixtures' user data, destroys the body,
    // deletes the sound.
    ~KXPObjectAsset() override;

    // The factory: chooses the class from the model's exact class (instances are followed, the
    // character is chosen from the settings controller, powerups pass their appearance chance).
    // Autoreleased, or null.
    static KXPObjectAsset* createAsset(const std::shared_ptr<KXBaseModelObject>& model);
    // An autoreleased plain asset of the model (no subclass); what tests and the unit's spawn use
    // when no subclass is wanted.
    static KXPObjectAsset* create(const std::shared_ptr<KXBaseModelObject>& model);
    // The factory for a model reached through `depth` instance references; null past
    // kMaxInstanceDepth.
    static KXPObjectAsset* createAsset(const std::shared_ptr<KXBaseModelObject>& model, int depth);

    // --- virtual operations, in slot order after those of KXPObject ---

    // Builds the body from the model's collision shape (static, at the node's transform); none for a
    // zero scale, an empty or unbuildable shape, or a still non-colliding decoration when mayOmit.
    virtual void createPhysicsBody(b2World* world, bool mayOmit);
    // A contact began; fromWorld is false for a character's ground probe (contact null). Calls every
    // on-contact listener in list order with (this, other).
    virtual void beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld);
    // Empty here.
    virtual void endContact(KXPObjectAsset* other, b2Contact* contact);
    // Empty here; overrides may disable the contact or set its friction.
    virtual void preSolve(KXPObjectAsset* other, b2Contact* contact, const b2Manifold* oldManifold);
    // moveVector := direction x length(moveVector).
    virtual void setMoveDirection(const sg::SGPoint& direction);
    // Empty here (the unit spawns copies).
    virtual void spawn();
    // 1000 here.
    virtual float wakeUpDistance();
    // 0 here.
    virtual float sleepDistance();
    // Empty here.
    virtual void updateBounds();
    // True here.
    virtual bool isCollisionEnabled();
    // Adds an overlay {priority, node, shape}: the node becomes a child; the lowest priority number is
    // current (among equals the last pushed) and supplies the body's first fixture. node may be null
    // (shape only) and shape may be null (image only); both null does nothing.
    virtual void pushDisplayState(int priority, KXPAnimationObject* node, const std::shared_ptr<KXModelPolygon>& shape);
    // Removes the entry with that priority, node and shape; the next current overlay is the lowest
    // priority from 0 to 4 that has entries (its last pushed).
    virtual void popDisplayState(int priority, KXPAnimationObject* node, const std::shared_ptr<KXModelPolygon>& shape);
    // Carries the animation object as a child (restarted, visible); nothing for null or one carried.
    virtual void attachObject(KXPAnimationObject* node);
    // Stops carrying it; takes it out only when this asset is still its parent.
    virtual void detachObject(KXPAnimationObject* node);
    // Whether an attacker character holds an active powerup (the damage rule); false here, the
    // character overrides it.
    virtual bool hasActivePowerup() const;

    // --- overrides ---

    // KXPObject's update, the sound, then (with a body) wake-up, sleep, movement and velocity scale,
    // and last a requested death (with or without a body); a fixture swap kept from inside a step is
    // applied first.
    void update(float dt) override;
    // The node's visibility, passed to the current overlay's node when it differs.
    void setVisible(bool visible) override;
    // Other than 0 stops the sound; 5 calls and empties the on-removed listeners; 4 sets every child
    // object to 4.
    void setState(int state) override;
    // KXPObject's test read as a fall-through: a visible positive-tag child puts the asset in view;
    // otherwise the camera rectangle decides (so a hidden overlay can never lock the asset hidden).
    bool isInView() override;

    // --- non-virtual operations ---

    const std::shared_ptr<KXBaseModelObject>& getModel() const { return m_model; }
    // The model's asset (KXModelObjectAsset::asset), or null.
    std::shared_ptr<KXModelAsset> assetModel() const;
    KXPGameplaySettings* settings() const { return m_settings; }

    int collisionKind() const { return m_collisionKind; }
    void setCollisionKind(int kind) { m_collisionKind = kind; }
    int destroyKind() const { return m_destroyKind; }
    void setDestroyKind(int kind) { m_destroyKind = kind; }
    int wakeUpKind() const { return m_wakeUpKind; }
    void setWakeUpKind(int kind) { m_wakeUpKind = kind; }
    int sleepKind() const { return m_sleepKind; }
    void setSleepKind(int kind) { m_sleepKind = kind; }
    int objectType() const { return m_objectType; }
    void setObjectType(int type) { m_objectType = type; }
    int sectionId() const { return m_sectionId; }
    void setSectionId(int id) { m_sectionId = id; }

    bool hasLinearMovement() const { return m_linearMovement; }
    void setLinearMovement(bool linear) { m_linearMovement = linear; }
    bool isAttachedToParent() const { return m_attachedToParent; }
    void setAttachedToParent(bool attached) { m_attachedToParent = attached; }
    sg::SGPoint moveVector() const { return m_moveVector; }
    void setMoveVector(const sg::SGPoint& vector) { m_moveVector = vector; }
    float rotationSpeed() const { return m_rotationSpeed; }
    void setRotationSpeed(float speed) { m_rotationSpeed = speed; }
    bool isAsleep() const { return m_asleep; }
    float travelled() const { return m_travelled; }
    void setTravelled(float distance) { m_travelled = distance; }

    // triggered := value; spawnTimer := 0 when restartTimerOnTrigger. A release that comes before
    // any update read the press (a tap) leaves the next update one firing, as the shortest press has.
    void setTriggered(bool triggered);
    bool isTriggered() const { return m_triggered; }
    float spawnTimer() const { return m_spawnTimer; }
    void setSpawnTimer(float seconds) { m_spawnTimer = seconds; }
    bool restartTimerOnTrigger() const { return m_restartTimerOnTrigger; }
    void setRestartTimerOnTrigger(bool restart) { m_restartTimerOnTrigger = restart; }

    // killRequested := true; the next update sets state 4. Safe inside a world step.
    void requestDeath() { m_killRequested = true; }
    bool isDeathRequested() const { return m_killRequested; }

    // Appends {kind, target, callback}; target is only compared (not retained).
    void addListener(int kind, const void* target, ListenerCallback callback);
    // The same for a member operation of the target.
    template <class T>
    void addListener(int kind, T* target, void (T::*member)(KXPObjectAsset*, KXPObjectAsset*))
    {
        addListener(kind, static_cast<const void*>(target),
                    [target, member](KXPObjectAsset* asset, KXPObjectAsset* other) { (target->*member)(asset, other); });
    }
    // Removes the first listener (from the front) with that target; nothing when none.
    void removeListener(const void* target);
    std::size_t listenerCount() const { return m_listeners.size(); }

    // The damage rule between two assets; safe inside a world step (it only damages a
    // health component or sets killRequested).
    static void applyDamage(KXPObjectAsset* attacker, KXPObjectAsset* victim);

    // The looping sound's volume from the distance to the screen centre, faded out without a living
    // character.
    void updateSound(float dt);
    KXSound* sound() const { return m_sound; }
    // Replaces the owned sound (deletes the old one); null for none.
    void setSound(KXSound* sound);

    // Signed distance along the gameplay direction from the tracked point to worldLayerPosition().
    float gameplayDistance();
    // Signed distance along the gameplay direction from the screen centre (world-layer coordinates) to
    // the node position; 0 without a world layer.
    float screenCentreDistance();
    // The node position, mapped into the world layer when the parent is not the world layer.
    sg::SGPoint worldLayerPosition();
    // (point - origin) . unit(direction): the signed distance of the point's foot on the line through
    // origin along direction. A zero (or non-finite) direction counts as (1, 0). Finite for every
    // finite input, vertical directions included.
    static float distanceAlong(const sg::SGPoint& origin, const sg::SGPoint& direction, const sg::SGPoint& point);

    // --- fixtures and body ---

    // The shape's fixture definition at the node's scale (Box2D's defaults, the shape's filter) with
    // this asset as user data. Its shape is new (null when none can be made) and belongs to the
    // caller: free it with releaseFixtureDef once the fixture exists.
    b2FixtureDef createFixtureDef(const std::shared_ptr<KXModelPolygon>& shape) const;
    // The body fixture of the model's own collision shape: density 0.1, the settings' friction and
    // restitution, user data this; the character filter for a character; sensor for a non-character
    // of collisionKind 0. Free with releaseFixtureDef.
    b2FixtureDef createModelFixtureDef() const;
    // Deletes the definition's shape and clears it.
    static void releaseFixtureDef(b2FixtureDef& definition);
    // Character fixture filter: category 2, mask 1, group -1, no sensor.
    static void applyCharacterFilter(b2FixtureDef& definition);
    // Replaces the body's first fixture by one of the definition (the caller keeps the shape). Inside
    // a world step the swap is kept (a copy of the shape) and applied by the next update; returns
    // false then, and false without a body or shape. A dynamic body left without mass (density-0
    // overlay shapes) gets mass 1 without rotational inertia.
    bool replaceFirstFixture(const b2FixtureDef& definition);
    // Whether a fixture swap waits for the next update.
    bool hasPendingFixture() const { return m_pendingFixture != nullptr; }
    // Zeroes the user data of the body's fixtures and body, then destroys the body; nothing without a
    // body. Outside a step (see KXPPhysicsGuard).
    void destroyPhysicsBody();
    // Places the body at the node (the node-to-parent translation x 0.05, angle from the rotation).
    void placeBodyAtNode();
    // Places the node at the body (position / 0.05, rotation = angle x -57.29578).
    void placeNodeAtBody();

    // --- display overlays and carried objects ---

    // The current overlay's priority, or -1 when none.
    int currentDisplayPriority() const;
    // The current overlay's node, or null.
    KXPAnimationObject* currentDisplayNode() const;
    // The current overlay's shape, or null.
    std::shared_ptr<KXModelPolygon> currentDisplayShape() const;
    std::size_t displayStateCount() const { return m_displayStates.size(); }
    bool isCarrying(KXPAnimationObject* node) const { return m_attachedNodes.count(node) != 0; }

    // --- hooks installed by the parts built elsewhere ---

    // The asset maker of one exact model class (by KXTypeId, e.g. KXModelObjectLight::staticType()).
    static void registerAssetClass(KXTypeId modelClass, AssetMaker maker);
    // Replaces KXComponent::create in the constructor (tests); none by default.
    static void setComponentFactory(ComponentFactory factory);
    // Without one the damage rule calls KXComponentHealth::damage itself.
    static void setHealthDamageHook(HealthDamage hook);
    // KXPInputController::hasActiveCharacter; without one a character counts as living.
    static void setActiveCharacterTest(std::function<bool()> test);
    // KXPInputController::trackedPoint; without one (0, 0).
    static void setTrackedPointSource(std::function<sg::SGPoint()> source);
    // KXPInputController::addCharacter, called for every character the factory makes.
    static void setCharacterCreatedHook(std::function<void(KXPObjectAsset*)> hook);
    // Whether a maker is registered for that exact model class.
    static bool hasAssetClass(KXTypeId modelClass);
    // What the registered maker of the model's exact class builds, without createAsset's own rules
    // (instances, a unit's obstacle, the chosen character, a powerup's chance); null without a maker.
    static KXPObjectAsset* makeWithRegisteredMaker(const std::shared_ptr<KXBaseModelObject>& model);
    static const std::function<bool()>& activeCharacterTest();
    static const std::function<sg::SGPoint()>& trackedPointSource();
    static const std::function<void(KXPObjectAsset*)>& characterCreatedHook();
    // Whether the controller's hooks (living character, tracked point, character made) are installed.
    static bool controllerHooksInstalled();
    // Every hook and registered maker back to none (tests); counts one more hooks generation.
    static void resetHooks();
    // How many times the hooks were reset; a registrar that registered in an earlier generation
    // registers again.
    static unsigned hooksGeneration();

protected:
    // The picture's box around the object's origin as drawn: the animation's box size, where a piece
    // that records no size of its own counts with the size of the picture it draws, stretched by the
    // node's scales and widened to hold it at the node's rotation. Zero without an animation.
    sg::SGRect drawnBounds(const KXPAnimationObject* animation) const;
    // The box moved by the object's position in the world layer (through the parent when the parent
    // is not the world layer).
    sg::SGRect boundsInWorldLayer(const sg::SGRect& bounds);

    // Makes the body (when there is one) a dynamic sensor that gravity does not move: an area that
    // notices what enters it and stays where it is placed.
    void makeBodyFloatingSensor();

    struct Listener {
        int kind;
        const void* target;
        ListenerCallback callback;
    };
    struct DisplayState {
        int priority;
        KXPAnimationObject* node;
        std::shared_ptr<KXModelPolygon> shape;
        std::uint64_t serial;
    };

    // Makes an overlay current: restart (not priority 3) and its fixture.
    void makeDisplayStateCurrent(std::size_t index);
    // The fixture of an overlay shape (character filter for a character).
    void applyDisplayFixture(const std::shared_ptr<KXModelPolygon>& shape);
    void applyPendingFixture();
    // killRequested -> state 4.
    void applyRequestedDeath();
    void callListeners(int kind, KXPObjectAsset* other);

    KXPGameplaySettings* m_settings = nullptr;
    int m_collisionKind = kNoCollision;
    int m_destroyKind = kDestroyNo;
    int m_wakeUpKind = kNoWakeup;
    int m_sleepKind = kNoSleep;
    float m_rotationSpeed = 0.0f;
    sg::SGPoint m_moveVector;
    bool m_linearMovement = false;
    bool m_asleep = false;
    float m_travelled = 0.0f;
    bool m_attachedToParent = false;
    bool m_triggered = false;
    // Triggered since the last update's reading of the trigger.
    bool m_triggerUnread = false;
    // Released as a tap: the next update still fires once.
    bool m_tapPending = false;
    float m_spawnTimer = 0.0f;
    bool m_restartTimerOnTrigger = true;
    int m_sectionId = 0;
    int m_objectType = 0;
    bool m_killRequested = false;
    // In insertion order; the order of priorities is found by search.
    std::vector<DisplayState> m_displayStates;
    // Serial of the current overlay, 0 for none.
    std::uint64_t m_currentDisplay = 0;
    std::uint64_t m_nextDisplaySerial = 1;
    std::set<KXPAnimationObject*> m_attachedNodes;
    KXSound* m_sound = nullptr;
    std::vector<Listener> m_listeners;
    // A fixture swap asked for inside a step: the definition and its own shape.
    std::unique_ptr<b2FixtureDef> m_pendingFixture;
};

// The asset factory (KXPObjectAsset::createAsset).
inline KXPObjectAsset* createAsset(const std::shared_ptr<KXBaseModelObject>& model)
{
    return KXPObjectAsset::createAsset(model);
}
