/*
 * Runs a level object from idle through dying to removed, with its animations, sounds and body,
 * and lets it spawn copies of itself. The constructor turns the model's texts into numbers;
 * contacts and outside calls mostly set flags, and update carries them out once the physics world
 * is unlocked. A unit has to be awake, which needs a body, before it can spawn. Copies come from
 * the same model, marked by a type bit and with spawning switched off. Input and placement of
 * copies go through hooks shared by all units.
 */
#include "player/objects/KXPObjectAssetUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "audio/sound/KXSound.h"
#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/objects/KXPUnitOneWay.h"

namespace {

constexpr int kUnitSoundChannel = 1;
// Codes given to the addActionObject hook: both shooting actions use 8, the jumping action uses 5.
constexpr int kShootCode = 8;
constexpr int kJumpCode = 5;
// Answers of wakeUpDistance when the model's own distance does not count: 3000 for no wake-up or a
// removed unit, -3000 when a contact does the waking.
constexpr float kNoWakeupDistance = 3000.0f;
constexpr float kCollisionWakeupDistance = -3000.0f;

KXPObjectAssetUnit::Hooks& unitHooks()
{
    // Made on first use, so hooks can be set at any point of start-up.
    static KXPObjectAssetUnit::Hooks hooks;
    return hooks;
}

// Returns the place of the text in the list, so each list must keep the order of the constants it
// is compared with: "kDestroyEnemyCollision" is third and gives 2. Unknown text gives 0, so the
// first entry must be the harmless default.
int choice(const std::string& text, std::initializer_list<const char*> texts)
{
    int value = 0;
    for (const char* each : texts) {
        if (text == each) {
            return value;
        }
        ++value;
    }
    return 0;
}

// No body counts as unlocked, so a unit without one can still have its pending position changes
// applied.
bool locked(const b2Body* body)
{
    return body && KXPPhysicsGuard::isLocked(body->GetWorld());
}

void hide(KXPAnimationObject* animation)
{
    if (animation) {
        animation->setVisible(false);
    }
}

void show(KXPAnimationObject* animation)
{
    if (animation) {
        animation->setVisible(true);
    }
}

} // namespace

// --- set-up ---

KXPObjectAssetUnit::KXPObjectAssetUnit(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setType(KXPObjectTypeUnit);
    const std::shared_ptr<KXModelObjectAssetUnit> unit = unitModel();
    if (!unit) {
        return;
    }
    m_idleAnimation = makeAnimation(unit->idleAnimation());
    if (m_idleAnimation) {
        addChild(m_idleAnimation);
    }
    // Made now but not added as a child; setState adds it when the unit starts to die.
    m_defeatedAnimation = makeAnimation(unit->defeatedAnimation());
    if (m_defeatedAnimation) {
        m_defeatedAnimation->completionCallback = [this]() { onDefeatedAnimationFinished(); };
    }

    const sg::SGPoint velocity = unit->linearVelocity();
    const sg::SGPoint variance = unit->linearVelocityVariable();
    const bool linear = unit->movementType() == "kMovementLinear";
    // One rand() per sample, in this order: rotation (linear only), then x, then y.
    m_rotationSpeed = linear ? unit->angularVelocity() + randomUnit() * unit->angularVelocityVariable() : 0.0f;
    // A velocity of 100 with a variance of 20 gives a value between 80 and 120.
    const float vx = velocity.x + randomUnit() * variance.x;
    const float vy = velocity.y + randomUnit() * variance.y;
    m_moveVector = sg::SGPoint(vx, vy);
    m_linearMovement = linear;

    switch (unitObjectTypeFromText(unit->objectType())) {
    case KXUnitObjectType::kPlatformObjectType:
        m_objectType = kPlatformObjectType;
        break;
    case KXUnitObjectType::kEnemyObjectType:
        m_objectType = kEnemyObjectType;
        break;
    case KXUnitObjectType::kDecorationObjectType:
        m_objectType = kDecorationObjectType;
        break;
    default:
        m_objectType = 0;
        break;
    }
    m_collisionKind = choice(unit->collisionType(), {"kNoCollision", "kCharacterCollision"});
    m_destroyKind = choice(unit->destroyType(),
                           {"kDestroyNo", "kDestroyCollision", "kDestroyEnemyCollision", "kDestroyAllCollision"});
    m_wakeUpKind = choice(unit->wakeUp(), {"kNoWakeup", "kTimeBasedWakeup", "kCollisionBasedWakeup"});
    m_sleepKind = choice(unit->sleep(), {"kNoSleep", "kDistanceBasedSleep"});

    if (const std::shared_ptr<KXModelSound> sound = unit->wakeUpSound()) {
        m_wakeUpSound = new KXSound(sound, kUnitSoundChannel);
    }
    // Comes after the animations, since the bounds are measured from the idle one.
    updateBounds();
}

KXPObjectAssetUnit::~KXPObjectAssetUnit()
{
    // A spawner may be registered with the controller by raw pointer, so it must be taken out
    // before it is gone.
    if (isSpawning()) {
        leaveController();
    }
    if (m_defeatedAnimation) {
        // The callback captures this unit, and the animation may live on if something else still
        // retains it.
        m_defeatedAnimation->completionCallback = nullptr;
        m_defeatedAnimation->release();
        m_defeatedAnimation = nullptr;
    }
    if (m_idleAnimation) {
        m_idleAnimation->release();
        m_idleAnimation = nullptr;
    }
    delete m_wakeUpSound;
    m_wakeUpSound = nullptr;
}

KXPObjectAssetUnit* KXPObjectAssetUnit::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* unit = new KXPObjectAssetUnit(model);
    unit->autorelease();
    return unit;
}

void KXPObjectAssetUnit::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectAssetUnit::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

void KXPObjectAssetUnit::setHooks(const Hooks& hooks)
{
    unitHooks() = hooks;
}

const KXPObjectAssetUnit::Hooks& KXPObjectAssetUnit::hooks()
{
    return unitHooks();
}

float KXPObjectAssetUnit::randomUnit()
{
    // Maps rand() to the range -1 to 1: 0 gives -1 and 1073741824 gives 0.
    return 2.0f * static_cast<float>(std::rand()) / 2147483648.0f - 1.0f;
}

std::shared_ptr<KXModelObjectAssetUnit> KXPObjectAssetUnit::unitModel() const
{
    return std::dynamic_pointer_cast<KXModelObjectAssetUnit>(m_model);
}

KXPAnimationObject* KXPObjectAssetUnit::makeAnimation(const std::shared_ptr<KXModelAnimation>& model)
{
    if (!model) {
        return nullptr;
    }
    // Plain construction: this reference is the unit's.
    auto* animation = new KXPAnimationObject(model, true);
    animation->setOpacityFactor(m_model ? m_model->opacity(0, 0.0f) : 1.0f);
    animation->setZOrder(m_model ? m_model->zDepth() : 0);
    return animation;
}

// --- body and movement ---

void KXPObjectAssetUnit::createPhysicsBody(b2World* world, bool mayOmit)
{
    // Without an idle animation there is no body, and wakeUp turns away a unit without a body.
    if (!m_idleAnimation) {
        return;
    }
    KXPObjectAsset::createPhysicsBody(world, mayOmit);
    if (m_body && isSpawning()) {
        if (b2Fixture* fixture = m_body->GetFixtureList()) {
            // A spawner must not block what touches it, so its first fixture only reports
            // contacts.
            fixture->SetSensor(true);
        }
    }
}

void KXPObjectAssetUnit::wakeUp()
{
    // Waking happens once. A call that comes before the body exists leaves the flag unset, so a
    // later call can still succeed.
    if (m_state == KXPObjectStateRemoved || m_awake || !m_body) {
        return;
    }
    m_awake = true;
    if (m_wakeUpSound && m_wakeUpKind != kNoWakeup) {
        m_wakeUpSound->play(false, false);
    }
    const std::shared_ptr<KXModelObjectAssetUnit> unit = unitModel();
    const std::string movement = unit ? unit->movementType() : std::string();
    // Spawners keep their static body; for them waking only opens the way to spawn in update.
    if ((movement == "kMovementPhysics" || movement == "kMovementLinear") && m_body->GetType() == b2_staticBody &&
        !isSpawning()) {
        m_movementPending = true;
    }
}

void KXPObjectAssetUnit::prepareMovement()
{
    if (!m_body) {
        return;
    }
    if (m_linearMovement) {
        // In Box2D a kinematic body makes no contacts with static or other kinematic bodies. A
        // unit that collisions with enemies can destroy needs those contacts, so it becomes
        // dynamic, with gravity and rotation switched off to keep its path straight.
        const bool bullet = m_destroyKind == kDestroyEnemyCollision || m_destroyKind == kDestroyAllCollision;
        m_body->SetType(bullet ? b2_dynamicBody : b2_kinematicBody);
        m_body->SetBullet(bullet);
        m_body->SetFixedRotation(true);
        m_body->SetGravityScale(0.0f);
        return;
    }
    // The type has to change before the velocities are set, because Box2D ignores a velocity given
    // to a static body.
    m_body->SetType(b2_dynamicBody);
    const std::shared_ptr<KXModelObjectAssetUnit> unit = unitModel();
    if (!unit) {
        return;
    }
    const sg::SGPoint variance = unit->linearVelocityVariable();
    // The move vector already holds one random sample from the constructor, and this adds a
    // second: 100 with a variance of 20 ends between 60 and 140.
    const float x = m_moveVector.x + randomUnit() * variance.x;
    const float y = m_moveVector.y + randomUnit() * variance.y;
    const float angle = m_body->GetAngle();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Turns the push by the body's angle, so the model's velocity is relative to the unit: (2, 0)
    // on a body turned by a quarter turn becomes (0, 2).
    const b2Vec2 push(x * c - y * s, x * s + y * c);
    const b2Vec2 velocity = m_body->GetLinearVelocity() + push;
    // A NaN or infinite velocity would spoil the simulation, so the body keeps the one it has.
    if (std::isfinite(velocity.x) && std::isfinite(velocity.y)) {
        m_body->SetLinearVelocity(velocity);
        if (velocity.x != 0.0f || velocity.y != 0.0f) {
            m_body->SetAwake(true);
        }
    }
    const float spin = unit->angularVelocity() + randomUnit() * unit->angularVelocityVariable();
    if (std::isfinite(spin)) {
        m_body->SetAngularVelocity(spin);
    }
}

// --- frame ---

bool KXPObjectAssetUnit::advancesChild(const sg::SGNode* child) const
{
    // Each of the two animations stands still outside its own state; other children advance in any
    // state.
    if (child == m_idleAnimation) {
        return m_state == KXPObjectStateIdle;
    }
    if (child == m_defeatedAnimation) {
        return m_state == KXPObjectStateDying;
    }
    return true;
}

void KXPObjectAssetUnit::update(float dt)
{
    // An update without time keeps the flag, so a spawner with a rate of 0 does not fire again
    // while time stands still.
    if (dt > 0.0f) {
        m_firedWithoutTime = false;
    }
    // The object base advances the idle animation in state 0 and the defeated one in state 4.
    KXPObjectAsset::update(dt);

    // A body type changes only outside the world step; a locked world keeps the request.
    if (m_movementPending && !locked(m_body)) {
        m_movementPending = false;
        prepareMovement();
    }
    if (m_state == KXPObjectStateDying && m_body) {
        if (b2Fixture* fixture = m_body->GetFixtureList()) {
            fixture->SetSensor(true);
        }
    }
    // A tap lasts for this update only and is lost if spawn refuses it, while m_triggered stays
    // set and tries again. The timer also runs down in the update that started it: with a rate of
    // 0.5 and a dt of 0.25, a triggered unit fires on every second update.
    if ((m_triggered || m_tapPending) && isSpawning() && m_awake) {
        spawn();
    }
    m_triggerUnread = false;
    m_tapPending = false;
    if (m_spawnTimer > 0.0f) {
        m_spawnTimer -= dt;
    }
    applyPendingChanges();
    transformChanged();
}

// From 100, adding 20 gives 120, multiplying by 1.5 gives 150 and replacing with 5 gives 5.
float KXPObjectAssetUnit::applyChange(float component, const PendingChange& change)
{
    switch (change.operation) {
    case KXLogicAffectOperation::kAdd:
        return component + change.value;
    case KXLogicAffectOperation::kMultiply:
        return component * change.value;
    case KXLogicAffectOperation::kReplace:
        return change.value;
    case KXLogicAffectOperation::kNone:
        break;
    }
    return component;
}

void KXPObjectAssetUnit::applyPendingChanges()
{
    if (m_pendingX.operation == kOperationNone && m_pendingY.operation == kOperationNone &&
        m_pendingRotation.operation == kOperationNone) {
        return;
    }
    // Box2D does not allow a body to be moved during the world step; the requests stay and are
    // applied in a later update.
    if (locked(m_body)) {
        return;
    }
    const sg::SGPoint position = getPosition();
    const float x = applyChange(position.x, m_pendingX);
    const float y = applyChange(position.y, m_pendingY);
    const float rotation = applyChange(getRotation(), m_pendingRotation);
    // Cleared before the check below, so a bad result is dropped rather than tried again. One
    // component that is not finite drops all three.
    m_pendingX = PendingChange();
    m_pendingY = PendingChange();
    m_pendingRotation = PendingChange();
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rotation)) {
        return;
    }
    setPosition(sg::SGPoint(x, y));
    setRotation(rotation);
    if (m_body) {
        // The body works in metres and radians and turns the other way: a node rotation of 90
        // degrees is a body angle of minus a quarter turn. Without this call, body and node would
        // disagree.
        m_body->SetTransform(b2Vec2(x * kMetresPerPoint, y * kMetresPerPoint), rotation * -kDegreesToRadians);
    }
}

// One request is kept per component, and a later one replaces it: adding 5 twice before the next
// update moves the unit by 5, not 10. The two setters below work the same way.
void KXPObjectAssetUnit::setPendingPositionX(KXLogicAffectOperation operation, float value)
{
    m_pendingX.operation = operation;
    m_pendingX.value = value;
}

void KXPObjectAssetUnit::setPendingPositionY(KXLogicAffectOperation operation, float value)
{
    m_pendingY.operation = operation;
    m_pendingY.value = value;
}

void KXPObjectAssetUnit::setPendingRotation(KXLogicAffectOperation operation, float value)
{
    m_pendingRotation.operation = operation;
    m_pendingRotation.value = value;
}

// --- contacts ---

b2Vec2 KXPObjectAssetUnit::contactNormal(b2Contact* contact) const
{
    if (!contact || !m_body) {
        return b2Vec2(0.0f, 0.0f);
    }
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    b2Vec2 normal = manifold.normal;
    // Box2D's normal points from fixture A to fixture B. It is flipped when this unit is B, so it
    // points from the unit to the other object either way.
    if (contact->GetFixtureB() && contact->GetFixtureB()->GetBody() == m_body) {
        normal = -normal;
    }
    return m_body->GetLocalVector(normal);
}

bool KXPObjectAssetUnit::oneWayOpen(KXPObjectAsset* other, b2Contact* contact) const
{
    const std::shared_ptr<KXModelPolygon> own = m_model ? m_model->collisionShape() : nullptr;
    const std::shared_ptr<KXBaseModelObject>& otherModel = other->getModel();
    const std::shared_ptr<KXModelPolygon> theirs = otherModel ? otherModel->collisionShape() : nullptr;
    // Without both shapes and a body there is no direction to test, so the contact counts as open
    // and collides normally.
    if (!own || !theirs || !m_body) {
        return true;
    }
    const sg::SGPoint d = own->oneWayCollisionVector();
    b2Vec2 velocity(0.0f, 0.0f);
    if (b2Body* body = other->getBody()) {
        // Direction, normal and velocity are all compared in the unit's own frame, so a turned
        // platform keeps its one-way side. The velocity is the other body's alone; the unit's own
        // is not subtracted.
        velocity = m_body->GetLocalVector(body->GetLinearVelocity());
    }
    return KXPUnitOneWay::isOpen(b2Vec2(d.x, d.y), contactNormal(contact), velocity);
}

void KXPObjectAssetUnit::beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld)
{
    if (!other || !other->isVisible() || !isVisible() || other->getState() == KXPObjectStateDying ||
        other->getState() == KXPObjectStateRemoved) {
        return;
    }
    KXPObjectAsset::beginContact(other, contact, fromWorld);
    // It is enough that one of the two can be destroyed; applyDamage gets both.
    if (m_destroyKind != kDestroyNo || other->destroyKind() != kDestroyNo) {
        applyDamage(this, other);
    }
    // Waking only sets flags here; the body type changes in the next update.
    if ((other->getType() & KXPObjectTypeCharacter) != 0 && m_body && m_body->GetType() == b2_staticBody &&
        m_wakeUpKind == kCollisionBasedWakeup) {
        wakeUp();
    }
    if (m_collisionKind == kNoCollision) {
        return;
    }
    if (fromWorld) {
        // Decided once, when the touch begins. An object let through stays let through until
        // endContact, even if its velocity turns around inside the platform.
        m_collisionOpen = oneWayOpen(other, contact);
        if (!m_collisionOpen && other->getModel()) {
            // Each closed touch adds an entry, so an id can be in the list more than once;
            // endContact takes out one entry at a time.
            m_passThroughIds.push_back(other->getModel()->id());
        }
    }
}

void KXPObjectAssetUnit::endContact(KXPObjectAsset* other, b2Contact* contact)
{
    m_collisionOpen = true;
    if (contact) {
        contact->SetEnabled(true);
    }
    if (other && other->getModel()) {
        auto it = std::find(m_passThroughIds.begin(), m_passThroughIds.end(), other->getModel()->id());
        if (it != m_passThroughIds.end()) {
            m_passThroughIds.erase(it);
        }
    }
}

void KXPObjectAssetUnit::preSolve(KXPObjectAsset* other, b2Contact* contact, const b2Manifold* oldManifold)
{
    (void)oldManifold;
    if (!other || !contact) {
        return;
    }
    const std::shared_ptr<KXBaseModelObject>& otherModel = other->getModel();
    if (otherModel &&
        std::find(m_passThroughIds.begin(), m_passThroughIds.end(), otherModel->id()) != m_passThroughIds.end()) {
        // Box2D enables the contact again in each step, so it has to be disabled here each time
        // while the id is listed.
        contact->SetEnabled(false);
    }
    // Without this, an attached or linearly moving unit would collide with the object that carries
    // it.
    if ((m_attachedToParent || m_linearMovement) && static_cast<sg::SGNode*>(other) == getParent()) {
        contact->SetEnabled(false);
    }
}

bool KXPObjectAssetUnit::isCollisionEnabled()
{
    return m_collisionOpen;
}

// --- spawning ---

void KXPObjectAssetUnit::setSpawning(bool spawning)
{
    KXPObject::setSpawning(spawning);
    if (!spawning) {
        leaveController();
        show(m_idleAnimation);
        hide(m_defeatedAnimation);
        return;
    }
    hide(m_idleAnimation);
    hide(m_defeatedAnimation);
    const std::shared_ptr<KXModelObjectAssetUnit> unit = unitModel();
    const std::string action = unit ? unit->spawnAction() : std::string();
    const Hooks& hooks = unitHooks();
    if (action == "kPermanentSpawning") {
        // Triggered from the start and not registered with the controller; the spawn timer alone
        // sets the pace.
        setTriggered(true);
    } else if (action == "kShootingSpawning") {
        // Both shooting actions register with the same code and differ only in this flag.
        m_restartTimerOnTrigger = true;
        if (hooks.addActionObject) {
            hooks.addActionObject(this, kShootCode);
        }
    } else if (action == "kJumpingSpawning") {
        if (hooks.addActionObject) {
            hooks.addActionObject(this, kJumpCode);
        }
    } else if (action == "kNonResetShootingSpawning") {
        m_restartTimerOnTrigger = false;
        if (hooks.addActionObject) {
            hooks.addActionObject(this, kShootCode);
        }
    }
}

void KXPObjectAssetUnit::leaveController()
{
    // Also called for units that were not registered, such as one with "kPermanentSpawning", so
    // the hook has to accept a unit it does not know.
    if (unitHooks().removeActionObject) {
        unitHooks().removeActionObject(this);
    }
}

void KXPObjectAssetUnit::spawn()
{
    if (m_spawnTimer > 0.0f || m_firedWithoutTime) {
        return;
    }
    const Hooks& hooks = unitHooks();
    b2World* world = hooks.sceneWorld ? hooks.sceneWorld() : nullptr;
    // Refused before the timer is set, so a missing or locked world costs no waiting time.
    if (!world || KXPPhysicsGuard::isLocked(world) || locked(m_body)) {
        return;
    }
    const std::shared_ptr<KXModelObjectAssetUnit> unit = unitModel();
    if (!unit) {
        return;
    }
    // Set before the copy is made, so a failed attempt also has to wait for the next turn.
    m_spawnTimer = unit->spawnRate();
    // A rate of 0 or less leaves the timer run down: one copy, then none until time passes.
    m_firedWithoutTime = !(m_spawnTimer > 0.0f);
    KXPObjectAsset* copy = KXPObjectAsset::createAsset(m_model);
    auto* copyUnit = dynamic_cast<KXPObjectAssetUnit*>(copy);
    if (!copyUnit) {
        return;
    }
    // The copy bit comes first, as setType also stops spawners nested in the idle animation.
    // Spawning is then switched off for the copy itself, or it would go on to make copies of its
    // own.
    copyUnit->setType(copyUnit->getType() | KXPObjectTypeSpawnedCopy);
    copyUnit->setSpawning(false);
    copyUnit->setZOrder(m_attachedToParent ? getZOrder() : m_model->zDepth());
    if (hooks.placeSpawned) {
        hooks.placeSpawned(copyUnit, this);
    }
    // Last, because wakeUp does nothing without a body: the copy must have one by the time the
    // placing hook returns.
    copyUnit->wakeUp();
}

// --- state, visibility, look ---

void KXPObjectAssetUnit::setState(int state)
{
    // Read before the base call, which may change the state, so that the first step into dying can
    // be told from a repeated one.
    const int previous = m_state;
    KXPObjectAsset::setState(state);
    // A repeated 4 (more damage while dying) or a 4 after removal does not start the sequence again.
    if (state == KXPObjectStateDying && previous != KXPObjectStateDying && previous != KXPObjectStateRemoved) {
        if (m_idleAnimation && m_idleAnimation->getParent()) {
            // The child link is cut without cleanup; the unit's own reference keeps the animation
            // alive until the destructor.
            m_idleAnimation->removeFromParentAndCleanup(false);
        }
        if (m_defeatedAnimation) {
            if (m_defeatedAnimation->getParent() != this) {
                if (m_defeatedAnimation->getParent()) {
                    m_defeatedAnimation->removeFromParentAndCleanup(false);
                }
                addChild(m_defeatedAnimation);
                m_defeatedAnimation->restart();
            }
        } else {
            // With nothing to play, the unit goes straight to removed. The nested call returns
            // here, so the death sound still plays.
            setState(KXPObjectStateRemoved);
        }
        const std::shared_ptr<KXModelObjectAssetUnit> unit = unitModel();
        KXSound::playDetached(unit ? unit->deathSound() : nullptr, kUnitSoundChannel);
        // Visibility itself does not change; the call picks the animation that fits the new state.
        setVisible(isVisible());
    } else if (state == KXPObjectStateRemoved) {
        if (isSpawning()) {
            leaveController();
        }
        if (m_defeatedAnimation && m_defeatedAnimation->getParent()) {
            m_defeatedAnimation->removeFromParentAndCleanup(false);
        }
        if (m_wakeUpSound) {
            m_wakeUpSound->stop();
        }
    }
}

void KXPObjectAssetUnit::onDefeatedAnimationFinished()
{
    // The animation may finish after the state has already moved on, and then there is nothing
    // left to do.
    if (m_state == KXPObjectStateDying) {
        setState(KXPObjectStateRemoved);
    }
}

void KXPObjectAssetUnit::setVisible(bool visible)
{
    KXPObjectAsset::setVisible(visible);
    // Hiding a spawned copy removes it for good. The state test stops a copy that is already
    // removed from going through removal again.
    if ((m_type & KXPObjectTypeSpawnedCopy) != 0 && !visible) {
        if (m_state != KXPObjectStateRemoved) {
            setState(KXPObjectStateRemoved);
        }
        return;
    }
    // While another display node is in use, both of the unit's own animations stay hidden.
    if (!visible || currentDisplayNode()) {
        hide(m_idleAnimation);
        hide(m_defeatedAnimation);
        return;
    }
    if (m_state == KXPObjectStateRemoved) {
        return;
    }
    if (m_state == KXPObjectStateDying) {
        hide(m_idleAnimation);
        show(m_defeatedAnimation);
        return;
    }
    // A spawner stays hidden even when it is made visible; only its copies are seen.
    if (!isSpawning()) {
        show(m_idleAnimation);
    }
}

void KXPObjectAssetUnit::setType(int type)
{
    KXPObject::setType(type);
    if ((type & KXPObjectTypeSpawnedCopy) == 0 || !m_idleAnimation) {
        return;
    }
    // Units inside a copy's idle animation must not spawn either, or each copy would bring along
    // working spawners.
    for (const auto& entry : m_idleAnimation->nodes()) {
        if (auto* nested = dynamic_cast<KXPObjectAssetUnit*>(entry.second)) {
            nested->setSpawning(false);
        }
    }
}

void KXPObjectAssetUnit::setOpacityFactor(float factor)
{
    KXPObject::setOpacityFactor(factor);
    // The factor is multiplied by the model's opacity, not put in its place: 0.8 with a factor of
    // 0.5 draws at 0.4.
    const float opacity = m_model ? m_model->opacity(0, 0.0f) : 1.0f;
    if (m_idleAnimation) {
        m_idleAnimation->setOpacityFactor(opacity * factor);
    }
    if (m_defeatedAnimation) {
        m_defeatedAnimation->setOpacityFactor(opacity * factor);
    }
}

bool KXPObjectAssetUnit::castsShadow()
{
    return m_collisionKind != kNoCollision;
}

float KXPObjectAssetUnit::wakeUpDistance()
{
    if (m_state == KXPObjectStateRemoved || m_wakeUpKind == kNoWakeup) {
        return kNoWakeupDistance;
    }
    if (m_wakeUpKind == kCollisionBasedWakeup) {
        return kCollisionWakeupDistance;
    }
    // Reached only for time-based waking, the one kind that reads the model's distance.
    const std::shared_ptr<KXModelObjectAssetUnit> unit = unitModel();
    return unit ? unit->wakeupDistance() : kNoWakeupDistance;
}

float KXPObjectAssetUnit::sleepDistance()
{
    const std::shared_ptr<KXModelObjectAssetUnit> unit = unitModel();
    // A result of 0 stands for no sleep by distance, also when the model is missing.
    return m_sleepKind == kDistanceBasedSleep && unit ? unit->sleepDistance() : 0.0f;
}

void KXPObjectAssetUnit::updateBounds()
{
    m_bounds = drawnBounds(m_idleAnimation);
}

sg::SGRect KXPObjectAssetUnit::boundingBox()
{
    // Measured again each time: a unit may be stretched or turned after it was made.
    updateBounds();
    return boundsInWorldLayer(m_bounds);
}
