/*
 * Runs a playable character on a dynamic Box2D body. Input calls mostly record state bits,
 * counters and a direction or target, and update() turns these into body velocities once a frame,
 * after copying the body's position and angle to the node. With direct movement a mouse joint
 * pulls the body toward m_moveTarget; otherwise the velocity is built from m_impulse. The ground
 * test, the jump push and the bounce share the grounded, jump-force and bounce-pending bits, so
 * their order in update() matters. setState() guards the life cycle: dying leads to removed and
 * nowhere else, and setVisible() picks the animation from the state.
 */
#include "player/objects/KXPObjectAssetCharacter.h"

#include <algorithm>
#include <cmath>

#include "audio/sound/KXSound.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/components/KXModelComponentCharacterGameplaySettings.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGArray.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPCharacterBulletSpawner.h"
#include "player/objects/KXPObjectAssetCharacterRaycastCallback.h"
#include "player/objects/KXPPhysicsGuard.h"

namespace {

constexpr int kCharacterInterfaceChannel = 0;
constexpr int kCharacterWorldChannel = 1;
constexpr int kDeathChannel = 2;

// One set of hooks serves all characters. It is built on first use, and any hook may be left
// empty, so callers test each one before calling it.
KXPObjectAssetCharacter::Hooks& characterHooks()
{
    static KXPObjectAssetCharacter::Hooks hooks;
    return hooks;
}

bool finiteCoordinate(float value)
{
    return std::isfinite(value);
}

float lengthOf(const sg::SGPoint& point)
{
    return std::sqrt(point.x * point.x + point.y * point.y);
}

// A null body counts as not locked, so callers that go on to use the body test it for null
// themselves.
bool locked(b2Body* body)
{
    return body && KXPPhysicsGuard::isLocked(body->GetWorld());
}

// The box where the fixture stands now. Box2D keeps the fixture's own box swept over the last step,
// so in the update after a jump's push that box still reaches the ground the runner has just left.
b2AABB currentBox(const b2Fixture& fixture)
{
    b2AABB box;
    fixture.GetShape()->ComputeAABB(&box, fixture.GetBody()->GetTransform(), 0);
    return box;
}

// A move of the target along one axis, from `from` to `to`, held within `lead` of the body at `body`:
// never farther than that, unless it was already (the body fell behind it). Not a number: none.
float withinLead(float from, float to, float body, float lead)
{
    // With no usable body position there is nothing to measure a lead from, so the move passes
    // unlimited. A NaN target goes back unchanged, and moveTargetTo() then drops it.
    if (!finiteCoordinate(body) || std::isnan(to)) {
        return to;
    }
    // Taking `from` into the bounds keeps a target that is already too far from being snapped
    // back. With from 100, body 50 and lead 30 the range is 20 to 100: a move to 120 stops at 100,
    // a move to 60 passes. An infinite move ends on a bound.
    return std::clamp(to, std::min(from, body - lead), std::max(from, body + lead));
}

} // namespace

// --- set-up ---

KXPObjectAssetCharacter::KXPObjectAssetCharacter(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    m_awake = true;
    m_collisionKind = kCharacterCollision;
    m_destroyKind = kDestroyEnemyCollision;
    setType(KXPObjectTypeCharacter);
    m_linearMovement = false;
    // Taken before the character's own settings are loaded. If loading them changes the bounce
    // force, the first update() sees the difference and clears the grounded bit.
    if (m_settings) {
        m_lastBounceForce = m_settings->bounceForce();
    }

    const std::shared_ptr<KXModelObjectAssetCharacter> character = characterModel();
    const std::shared_ptr<KXModelAssetCharacter> asset = character ? character->assetCharacter() : nullptr;
    if (asset && m_settings) {
        // The first settings component is the one applied; further ones are ignored.
        const auto gameplay = asset->children<KXModelComponentCharacterGameplaySettings>();
        if (!gameplay.empty()) {
            m_settings->loadFromCharacter(gameplay.front());
        }
    }
    if (!character) {
        return;
    }
    // The default animation alone starts visible. A missing model leaves its pointer null, which
    // the code below and setVisible() allow for.
    m_defaultAnimation = makeAnimation(character->defaultAnimation(), true);
    m_shootingAnimation = makeAnimation(character->shootingAnimation(), false);
    const std::shared_ptr<KXModelAnimation> jump = character->jumpAnimation();
    // A jump animation without objects is not created at all, so the null checks elsewhere treat
    // it like a missing one.
    if (jump && !jump->objects().empty()) {
        m_jumpAnimation = makeAnimation(jump, false);
    }
    m_moveAnimation = makeAnimation(character->moveAnimation(), false);
    // When jumps are not tied to the ground, the end of the jump animation itself hands the
    // picture back to the default one. The callback captures `this`, so the destructor has to
    // clear it.
    if (m_jumpAnimation && m_settings && !m_settings->upForceFromGround()) {
        m_jumpAnimation->completionCallback = [this]() {
            m_jumpAnimation->setVisible(false);
            if (m_defaultAnimation) {
                m_defaultAnimation->setVisible(true);
            }
        };
    }
    // Owned through a raw pointer and deleted in the destructor.
    if (const std::shared_ptr<KXModelSound> shootSound = character->shootSound()) {
        m_shootSound = new KXSound(shootSound, kCharacterWorldChannel);
    }
}

KXPObjectAssetCharacter::~KXPObjectAssetCharacter()
{
    // The mouse joint goes with its anchor, which is the character's alone; the body goes with the
    // asset.
    if (m_anchorBody) {
        KXPPhysicsGuard::destroyBody(m_anchorBody);
    }
    m_anchorBody = nullptr;
    m_mouseJoint = nullptr;
    // The animation may outlive the character if something else holds a reference to it, and its
    // callback would then run on a destroyed object. It is cleared while the pointer is still
    // valid.
    if (m_jumpAnimation) {
        m_jumpAnimation->completionCallback = nullptr;
    }
    // Gives back the creation reference that makeAnimation() kept for each of the four.
    for (KXPAnimationObject* animation :
         {m_defaultAnimation, m_shootingAnimation, m_jumpAnimation, m_moveAnimation}) {
        if (animation) {
            animation->release();
        }
    }
    m_defaultAnimation = m_shootingAnimation = m_jumpAnimation = m_moveAnimation = nullptr;
    // Not released here: startDeath() already gave up its reference, and the child list alone
    // keeps the node.
    m_deathAnimation = nullptr;
    delete m_shootSound;
    m_shootSound = nullptr;
}

KXPObjectAssetCharacter* KXPObjectAssetCharacter::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    // The new object's one reference goes to the autorelease pool, so a caller that keeps the
    // character beyond the pool's drain must retain it.
    auto* character = new KXPObjectAssetCharacter(model);
    character->autorelease();
    return character;
}

void KXPObjectAssetCharacter::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectAssetCharacter::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

void KXPObjectAssetCharacter::setHooks(const Hooks& hooks)
{
    characterHooks() = hooks;
}

const KXPObjectAssetCharacter::Hooks& KXPObjectAssetCharacter::hooks()
{
    return characterHooks();
}

// Null when the model is absent or of another type; callers check before reading from it.
std::shared_ptr<KXModelObjectAssetCharacter> KXPObjectAssetCharacter::characterModel() const
{
    return std::dynamic_pointer_cast<KXModelObjectAssetCharacter>(m_model);
}

// The returned node is held twice, by the child list and by the caller, and the caller has to
// release its own reference.
KXPAnimationObject* KXPObjectAssetCharacter::makeAnimation(const std::shared_ptr<KXModelAnimation>& model, bool visible)
{
    if (!model) {
        return nullptr;
    }
    // Plain construction: this reference is the character's.
    auto* animation = new KXPAnimationObject(model, true);
    addChild(animation);
    animation->setOpacityFactor(m_model ? m_model->opacity(0, 0.0f) : 1.0f);
    animation->setZOrder(m_model ? m_model->zDepth() : 0);
    animation->setVisible(visible);
    return animation;
}

// --- body ---

void KXPObjectAssetCharacter::createPhysicsBody(b2World* world, bool mayOmit)
{
    KXPObjectAsset::createPhysicsBody(world, mayOmit);
    // The base may leave the character without a body. Then there is no filter, joint or bullet
    // spawner either, and the other methods must work with m_body null.
    if (!m_body) {
        return;
    }
    m_body->SetType(b2_dynamicBody);
    if (b2Fixture* fixture = m_body->GetFixtureList()) {
        // The fixture collides with fixtures that have category bit 1 and whose own mask accepts
        // bit 2. The negative group comes first in Box2D: two fixtures that share group -1 do not
        // collide, whatever their bits say.
        b2Filter filter;
        filter.categoryBits = 2;
        filter.maskBits = 1;
        filter.groupIndex = -1;
        fixture->SetFilterData(filter);
        fixture->SetSensor(false);
    }
    m_body->SetFixedRotation(m_settings && m_settings->fixedRotation());
    // Done before the joint is made, because the joint starts with this target and would otherwise
    // pull the character away from where it was placed.
    moveTargetTo(getPosition());

    if (isDirectMovement()) {
        // A default definition gives a static body without fixtures. It serves as the fixed end of
        // the mouse joint and is destroyed with the character.
        b2BodyDef anchorDefinition;
        m_anchorBody = KXPPhysicsGuard::createBody(world, anchorDefinition);
        if (m_anchorBody) {
            b2MouseJointDef joint;
            joint.bodyA = m_anchorBody;
            joint.bodyB = m_body;
            joint.collideConnected = false;
            joint.target.Set(m_moveTarget.x * kMetresPerPoint, m_moveTarget.y * kMetresPerPoint);
            joint.maxForce = kJointMaxForce;
            // The static anchor has no mass, so stiffness and damping follow from the character's
            // mass alone. That mass is kept in m_jointMass for tuneMouseJoint() to compare with.
            b2LinearStiffness(joint.stiffness, joint.damping, kJointFrequency, kJointDampingRatio, m_anchorBody, m_body);
            // Without a finite target no joint is made, and m_mouseJoint stays null; the code that
            // uses it tests for that.
            if (finiteCoordinate(joint.target.x) && finiteCoordinate(joint.target.y)) {
                m_mouseJoint = static_cast<b2MouseJoint*>(world->CreateJoint(&joint));
                m_jointMass = m_body->GetMass();
            }
        }
    }

    m_bulletSpawner = KXPCharacterBulletSpawner::attach(this, world);
}

// A dynamic body whose fixtures weigh nothing has zero mass, and b2LinearStiffness would then give
// the mouse joint no stiffness at all. Such a body gets a mass of 1 about its present centre. Zero
// inertia means contacts and joints cannot turn it, while SetAngularVelocity still does. Box2D
// forbids mass changes during a step, so a locked world is left for a later call.
void KXPObjectAssetCharacter::keepMassPositive()
{
    if (!m_body || m_body->GetType() != b2_dynamicBody || !m_body->GetFixtureList() || m_body->GetMass() > 0.0f ||
        locked(m_body)) {
        return;
    }
    b2MassData mass;
    mass.mass = 1.0f;
    mass.center = m_body->GetLocalCenter();
    mass.I = 0.0f;
    m_body->SetMassData(&mass);
}

void KXPObjectAssetCharacter::pushDisplayState(int priority, KXPAnimationObject* node,
                                               const std::shared_ptr<KXModelPolygon>& shape)
{
    KXPObjectAsset::pushDisplayState(priority, node, shape);
    // The base call can change the fixture and with it the mass. The mass is put right first
    // because tuneMouseJoint() reads it.
    keepMassPositive();
    tuneMouseJoint();
}

void KXPObjectAssetCharacter::popDisplayState(int priority, KXPAnimationObject* node,
                                              const std::shared_ptr<KXModelPolygon>& shape)
{
    KXPObjectAsset::popDisplayState(priority, node, shape);
    keepMassPositive();
    tuneMouseJoint();
}

void KXPObjectAssetCharacter::tuneMouseJoint()
{
    // An exact comparison is enough, since m_jointMass is a copy of an earlier GetMass() result.
    // Both values grow with the mass: going from 2 to 4 doubles stiffness and damping, so the
    // joint keeps its frequency.
    if (!m_mouseJoint || !m_body || m_body->GetMass() == m_jointMass) {
        return;
    }
    // Stiffness and damping are fixed at creation from the masses: a new fixture changes the mass.
    float stiffness = 0.0f;
    float damping = 0.0f;
    b2LinearStiffness(stiffness, damping, kJointFrequency, kJointDampingRatio, m_mouseJoint->GetBodyA(), m_body);
    m_mouseJoint->SetStiffness(stiffness);
    m_mouseJoint->SetDamping(damping);
    m_jointMass = m_body->GetMass();
}

// Rebuilds the first fixture from the shape on display, or from the model's collision shape when
// none is displayed. Without any shape the old fixture stays, so the body is not left without one.
void KXPObjectAssetCharacter::refitFixture()
{
    if (!m_body) {
        return;
    }
    std::shared_ptr<KXModelPolygon> shape = currentDisplayShape();
    if (!shape && m_model) {
        shape = m_model->collisionShape();
    }
    b2FixtureDef definition = createFixtureDef(shape);
    if (!definition.shape) {
        return;
    }
    // A fresh definition carries no character filter, so it is applied again before the fixture is
    // replaced.
    applyCharacterFilter(definition);
    replaceFirstFixture(definition);
    // Box2D copies the shape when it creates a fixture, so the definition can be released once the
    // replacement is done.
    releaseFixtureDef(definition);
    keepMassPositive();
    tuneMouseJoint();
}

void KXPObjectAssetCharacter::setLinearVelocity(const b2Vec2& velocity)
{
    // Box2D leaves static bodies alone and wakes a body for a non-zero value; a non-finiteCoordinate value
    // would poison the body's position, so it is never written.
    if (m_body && finiteCoordinate(velocity.x) && finiteCoordinate(velocity.y)) {
        m_body->SetLinearVelocity(velocity);
    }
}

// Teleports the body together with the bodies joined directly to it. In a locked world, or for a
// point that is not finite, nothing moves.
void KXPObjectAssetCharacter::setBodyPosition(const sg::SGPoint& point)
{
    if (!m_body || locked(m_body)) {
        return;
    }
    const b2Vec2 target(point.x * kMetresPerPoint, point.y * kMetresPerPoint);
    if (!finiteCoordinate(target.x) || !finiteCoordinate(target.y)) {
        return;
    }
    // Has to be taken before SetTransform(), which overwrites the old position. If the body goes
    // from (2, 1) to (5, 1), a joined body at (2, 3) goes to (5, 3), so the joints are not
    // stretched.
    const b2Vec2 offset = target - m_body->GetPosition();
    m_body->SetTransform(target, m_body->GetAngle());
    for (b2JointEdge* edge = m_body->GetJointList(); edge; edge = edge->next) {
        b2Body* other = edge->other;
        // The anchor stays put: it is the fixed end of the mouse joint, not part of the character.
        if (!other || other == m_body || other == m_anchorBody) {
            continue;
        }
        other->SetTransform(other->GetPosition() + offset, other->GetAngle());
    }
}

// Each axis is judged alone: a coordinate that is not finite keeps the present target on that axis
// while the other still applies.
void KXPObjectAssetCharacter::setMoveTarget(const sg::SGPoint& point)
{
    moveTargetTo(sg::SGPoint(finiteCoordinate(point.x) ? point.x : m_moveTarget.x,
                             finiteCoordinate(point.y) ? point.y : m_moveTarget.y));
}

void KXPObjectAssetCharacter::stepMoveTarget(float dx, float dy)
{
    moveTargetTo(sg::SGPoint(m_moveTarget.x + dx, m_moveTarget.y + dy));
}

// The one place that writes m_moveTarget. The target is in points and the body in metres, hence
// the conversion before the lead is measured. Without a body there is no limit, and an axis that
// is not finite keeps its old value.
void KXPObjectAssetCharacter::moveTargetTo(const sg::SGPoint& point)
{
    sg::SGPoint next = point;
    if (m_body) {
        const b2Vec2& body = m_body->GetPosition();
        next.x = withinLead(m_moveTarget.x, next.x, body.x * kPointsPerMetre, kMaxTargetLead);
        next.y = withinLead(m_moveTarget.y, next.y, body.y * kPointsPerMetre, kMaxTargetLead);
    }
    if (finiteCoordinate(next.x)) {
        m_moveTarget.x = next.x;
    }
    if (finiteCoordinate(next.y)) {
        m_moveTarget.y = next.y;
    }
}

bool KXPObjectAssetCharacter::isDirectMovement() const
{
    return m_settings && m_settings->directMovement();
}

// --- actions ---

void KXPObjectAssetCharacter::move(float dx, float dy)
{
    const sg::SGPoint speed = m_settings ? m_settings->moveSpeed() : sg::SGPoint(0.0f, 0.0f);
    if (isDirectMovement()) {
        stepMoveTarget(speed.x * dx, speed.y * dy);
        if (dx != 0.0f || dy != 0.0f) {
            m_stateBits |= KXPCharacterMoving;
            setState(KXPObjectStateActive);
        } else {
            m_stateBits &= ~KXPCharacterMoving;
            setState(KXPObjectStateIdle);
        }
        return;
    }
    setMoveDirection(sg::SGPoint(m_moveInput.x + speed.x * dx, m_moveInput.y + speed.y * dy));
}

// With direct movement the values are factors of the move speed for one step of the target, since
// the joint would fight a velocity written to the body.
void KXPObjectAssetCharacter::setVelocity(float vx, float vy)
{
    if (isDirectMovement()) {
        move(vx, vy);
        return;
    }
    setLinearVelocity(b2Vec2(vx, vy));
}

void KXPObjectAssetCharacter::jump()
{
    if (!m_settings) {
        return;
    }
    // A jump in the air is refused once one has been counted. With a count of 0 it is allowed, so
    // a runner that stepped off an edge still has one.
    if (m_settings->upForceFromGround() && !isGrounded() && m_jumpCount != 0) {
        return;
    }
    // A counter of zero or less means no limit. With 2, the jumps made at counts 0 and 1 pass and
    // the one at count 2 is refused, until land() resets the count.
    const float counter = m_settings->upForceCounter();
    if (counter > 0.0f && counter <= static_cast<float>(m_jumpCount)) {
        return;
    }
    if (lengthOf(m_settings->upForce()) == 0.0f) {
        return;
    }
    // Nothing is pushed yet: the bit and the timer tell update() to do so. The unapplied flag
    // lasts until the next update() and lets releaseJump() recognise a tap.
    m_jumpCount += 1;
    m_jumpTimer = 0.0f;
    m_stateBits |= KXPCharacterJumpForce;
    m_jumpForceUnapplied = true;
    m_jumpReleaseDeferred = false;
    if (const std::shared_ptr<KXModelObjectAssetCharacter> character = characterModel()) {
        KXSound::playDetached(character->jumpSound(), kCharacterInterfaceChannel);
    }
    if (m_active) {
        setState(KXPObjectStateJumping);
    }
    const sg::SGPoint bounce = m_settings->bounceForce();
    if (bounce.x != 0.0f && bounce.y != 0.0f) {
        m_stateBits &= ~KXPCharacterGrounded;
    }
}

void KXPObjectAssetCharacter::releaseJump()
{
    // A tap (pressed and released before any update pushed) still jumps as the shortest press does:
    // the next update pushes once and lifts the runner off the ground, so its landing gives the jump
    // back; cleared at once, the jump would stay counted on the ground.
    if ((m_stateBits & KXPCharacterJumpForce) && m_jumpForceUnapplied) {
        m_jumpReleaseDeferred = true;
        return;
    }
    // At least one update() has run since the jump, so the push ends at once. A shorter press
    // therefore gives a shorter push.
    m_stateBits &= ~KXPCharacterJumpForce;
}

// The lean methods change bits alone; update() turns them into spin. Left and right have separate
// bits, so releasing one does not cancel the other.
void KXPObjectAssetCharacter::startLeanLeft()
{
    m_stateBits |= KXPCharacterLeanLeft;
}

void KXPObjectAssetCharacter::stopLeanLeft()
{
    m_stateBits &= ~KXPCharacterLeanLeft;
}

void KXPObjectAssetCharacter::startLeanRight()
{
    m_stateBits |= KXPCharacterLeanRight;
}

void KXPObjectAssetCharacter::stopLeanRight()
{
    m_stateBits &= ~KXPCharacterLeanRight;
}

// Release goes to idle even while the character runs. The picture stays right because setVisible()
// looks at the moving bit in the idle state.
void KXPObjectAssetCharacter::shoot(bool pressed)
{
    if (pressed) {
        m_stateBits |= KXPCharacterShooting;
        setState(KXPObjectStateShooting);
    } else {
        m_stateBits &= ~KXPCharacterShooting;
        setState(KXPObjectStateIdle);
    }
}

void KXPObjectAssetCharacter::setMoveDirection(const sg::SGPoint& direction)
{
    // Not finite (an absurd sensitivity times a long drag): no direction at all; the last one stays.
    if ((getType() & KXPObjectTypeOnPath) || !finiteCoordinate(direction.x) || !finiteCoordinate(direction.y)) {
        return;
    }
    m_moveInput = direction;
    if (lengthOf(direction) > 0.0f) {
        m_stateBits |= KXPCharacterMoving;
        setState(KXPObjectStateActive);
        // The image is mirrored when its scale and the direction disagree by more than a small
        // dead zone: at scale 1 a direction of -0.05 leaves it alone, -0.5 turns the scale to -1.
        // The fixture is then rebuilt for the new scale.
        const float scale = getScaleX();
        if (m_settings && m_settings->imageDirection() &&
            ((scale < 0.0f && direction.x > 0.1f) || (scale > 0.0f && direction.x < -0.1f))) {
            setScaleX(-scale);
            refitFixture();
        }
    } else {
        m_stateBits &= ~KXPCharacterMoving;
        setState(KXPObjectStateIdle);
    }
}

// On waking, the target is first brought to where the character stands, so the joint does not pull
// it toward an old target. While inactive the joint remains but has no force to pull with.
void KXPObjectAssetCharacter::setActive(bool active)
{
    m_active = active;
    if (isDirectMovement() && m_mouseJoint) {
        if (active) {
            moveTargetTo(getPosition());
            m_mouseJoint->SetMaxForce(kJointMaxForce);
        } else {
            m_mouseJoint->SetMaxForce(0.0f);
        }
    }
}

bool KXPObjectAssetCharacter::hasActivePowerup() const
{
    return !m_activePowerups.empty();
}

float KXPObjectAssetCharacter::activePowerupValue() const
{
    return m_activePowerups.empty() ? 0.0f : 100.0f;
}

// --- landing and the ground ---

void KXPObjectAssetCharacter::land(bool grounded)
{
    if (!grounded) {
        m_stateBits &= ~KXPCharacterGrounded;
        return;
    }
    // checkGround() calls this in each frame on the ground. Past this test the code runs once per
    // landing, so the sound does not repeat and a bounce is armed once.
    if (isGrounded()) {
        return;
    }
    m_jumpCount = 0;
    if (m_state != KXPObjectStateDying) {
        if (const std::shared_ptr<KXModelObjectAssetCharacter> character = characterModel()) {
            KXSound::playDetached(character->groundCollisionSound(), kCharacterWorldChannel);
        }
        // The bounce is carried out by the next update(). The jump push is dropped, so it cannot
        // go on lifting the character after the bounce.
        if (m_settings && lengthOf(m_settings->bounceForce()) > 0.0f) {
            m_stateBits |= KXPCharacterBouncePending;
            m_stateBits &= ~KXPCharacterJumpForce;
        }
    }
    setState((m_stateBits & KXPCharacterMoving) ? KXPObjectStateActive : KXPObjectStateIdle);
    m_stateBits |= KXPCharacterGrounded;
}

void KXPObjectAssetCharacter::checkGround()
{
    if (!m_body || !m_body->IsEnabled()) {
        return;
    }
    // During a push the character counts as off the ground even where the rays would still reach
    // it; otherwise land() would reset the jump count in mid-push.
    if (m_stateBits & KXPCharacterJumpForce) {
        m_stateBits &= ~KXPCharacterGrounded;
        return;
    }
    b2Fixture* fixture = m_body->GetFixtureList();
    b2World* world = m_body->GetWorld();
    if (!fixture || !world || world->IsLocked()) {
        return;
    }
    const b2AABB box = currentBox(*fixture);
    const float t = m_settings ? m_settings->groundThreshold() : 0.0f;
    // Two crossing rays, each from a little above one bottom corner to a little below the other.
    // For a box from x 0 to 2 with its bottom at 1 and a threshold of 0.1 they run (0, 1.1) to (2,
    // 0.9) and (2, 1.1) to (0, 0.9), so each bottom corner is probed both above and below the
    // edge.
    const b2Vec2 rays[2][2] = {
        {b2Vec2(box.lowerBound.x, box.lowerBound.y + t), b2Vec2(box.upperBound.x, box.lowerBound.y - t)},
        {b2Vec2(box.upperBound.x, box.lowerBound.y + t), b2Vec2(box.lowerBound.x, box.lowerBound.y - t)},
    };
    KXPObjectAssetCharacterRaycastCallback callback(this);
    for (const auto& ray : rays) {
        // Box2D aborts on a ray of no length (or a non-finiteCoordinate one): such a ray finds nothing.
        const b2Vec2 d = ray[1] - ray[0];
        if (!finiteCoordinate(ray[0].x) || !finiteCoordinate(ray[0].y) || !finiteCoordinate(ray[1].x) || !finiteCoordinate(ray[1].y) ||
            !(d.LengthSquared() > 0.0f)) {
            continue;
        }
        world->RayCast(&callback, ray[0], ray[1]);
        if (callback.hit) {
            break;
        }
    }
    KXPObjectAsset* ground = callback.hit;
    if (!ground) {
        m_stateBits &= ~KXPCharacterGrounded;
        return;
    }
    // Every grounded frame: the ground hears the character and the character lands again.
    ground->beginContact(this, nullptr, false);
    // Ground that fails this test has heard the contact but causes no landing. These contacts come
    // from a ray and carry a null b2Contact, so beginContact() must not rely on one.
    if (ground->isCollisionEnabled() && ground->collisionKind() == kCharacterCollision &&
        ground->objectType() != kDecorationObjectType) {
        beginContact(ground, nullptr, false);
        land(true);
    }
}

// --- frame ---

void KXPObjectAssetCharacter::update(float dt)
{
    // Comes first, so that the mass and joint corrections below see the fixture the body will
    // really use.
    applyPendingFixture();
    if (m_body) {
        keepMassPositive();
        tuneMouseJoint();
        // The body is the authority on place and angle, and the node follows it. The angle changes
        // sign because Box2D counts counter-clockwise in radians: a quarter turn becomes -90
        // degrees.
        const b2Vec2& position = m_body->GetPosition();
        setPosition(sg::SGPoint(position.x * kPointsPerMetre, position.y * kPointsPerMetre));
        setRotation(m_body->GetAngle() * -kRadiansToDegrees);
    }
    KXPObject::update(dt);
    m_impulse = sg::SGPoint(0.0f, 0.0f);
    // Without settings the frame ends after the node has followed its body; no input is applied.
    if (!m_settings) {
        return;
    }

    bool pushed = false;
    if (m_body && (m_stateBits & KXPCharacterJumpForce)) {
        const sg::SGPoint up = m_settings->upForce();
        // The vertical speed is set, not added, and the horizontal one is kept. The push also
        // enters m_impulse, so without direct movement it is added once more before the limit:
        // with an up force of 10 from rest the sum is 20, and a move speed of 8 cuts it to 8.
        setLinearVelocity(b2Vec2(m_body->GetLinearVelocity().x, up.y));
        m_impulse = sg::SGPoint(m_impulse.x + up.x, m_impulse.y + up.y);
        m_jumpTimer += dt;
        pushed = true;
        // Tested after the push, so even a duration of 0 pushes once. With a duration of 0.05 and
        // a dt of 0.02 the timer reads 0.02, 0.04 and 0.06, which makes three pushes.
        if (m_jumpTimer >= m_settings->upForceDuration()) {
            m_stateBits &= ~KXPCharacterJumpForce;
        }
    }
    // Cleared even if there was no body to push, so a later releaseJump() takes effect at once.
    m_jumpForceUnapplied = false;
    // Written after the jump push, so a pending bounce replaces that velocity, and clearing both
    // bits keeps the push from returning next frame.
    if (m_stateBits & KXPCharacterBouncePending) {
        const sg::SGPoint bounce = m_settings->bounceForce();
        setLinearVelocity(b2Vec2(bounce.x, bounce.y));
        m_stateBits &= ~(KXPCharacterBouncePending | KXPCharacterJumpForce);
    }

    const bool direct = isDirectMovement();
    if (!direct) {
        // `pushed` is set only where m_body was tested, so the body can be used here without
        // another check.
        if (pushed && m_body->IsEnabled()) {
            // A push that ended in this update still leaves the ground, however short it was.
            m_stateBits &= ~KXPCharacterGrounded;
        } else {
            checkGround();
        }
    }
    // The one push owed to a tap has had its turn, so the release held back by releaseJump() is
    // carried out now.
    if (m_jumpReleaseDeferred) {
        m_jumpReleaseDeferred = false;
        m_stateBits &= ~KXPCharacterJumpForce;
    }

    if (m_body) {
        float w = m_body->GetAngularVelocity();
        const bool left = (m_stateBits & KXPCharacterLeanLeft) != 0;
        const bool right = (m_stateBits & KXPCharacterLeanRight) != 0;
        if (left && w > -5.0f) {
            w += m_settings->leftLeanForce() * m_leanMultiplier;
        }
        if (right && w < 5.0f) {
            w -= m_settings->rightLeanForce() * m_leanMultiplier;
        }
        // With no lean held the spin is scaled once per update: a factor of 0.9 takes 10 to 9,
        // then to 8.1.
        if (!left && !right) {
            w *= m_settings->rotationScale();
        }
        if (finiteCoordinate(w)) {
            m_body->SetAngularVelocity(w);
        }
    }

    // The game direction is in degrees, as for the camera and the scene.
    const sg::SGPoint g = m_settings->gameplayDirection();
    const sg::SGPoint speed = m_settings->moveSpeed();
    const float gameSpeed = m_settings->currentGameSpeed();

    if (direct) {
        // The factor 60 makes the game speed a step per sixtieth of a second: speed 2 along an
        // axis of 1 moves the target 2 points at a dt of 1/60 and 4 at 1/30. The step passes
        // through moveTargetTo(), so the target cannot run away from a blocked body.
        if (m_settings->forcedMovement()) {
            stepMoveTarget(m_moveInput.x * speed.x + gameSpeed * g.x * dt * 60.0f,
                           m_moveInput.y * speed.y + gameSpeed * g.y * dt * 60.0f);
        }
        if (m_mouseJoint) {
            const b2Vec2 target(m_moveTarget.x * kMetresPerPoint, m_moveTarget.y * kMetresPerPoint);
            if (finiteCoordinate(target.x) && finiteCoordinate(target.y)) {
                m_mouseJoint->SetTarget(target);
            }
        }
        const std::shared_ptr<KXModelObjectAssetCharacter> character = characterModel();
        if (m_body && character && character->autoTilt()) {
            // Sideways speed is mapped to a lean of at most a quarter turn the opposite way and
            // smoothed with 40% of the old value. A steady speed of 10 asks for -0.785 and gives
            // -0.471 in the first update and -0.660 in the second. The spin is proportional to the
            // angle still missing and replaces the one set by leaning above.
            const float vx = std::clamp(m_body->GetLinearVelocity().x, -20.0f, 20.0f);
            m_tilt = m_tilt * 0.4f + (vx / 20.0f * -1.5707963267948966f) * 0.6f;
            const float w = (m_tilt - m_body->GetAngle()) * 20.0f;
            if (finiteCoordinate(w)) {
                m_body->SetAngularVelocity(w);
            }
        }
    } else if (m_body) {
        if (gameSpeed != 0.0f && m_settings->forcedMovement()) {
            m_impulse.x += gameSpeed * g.x;
            m_impulse.y += gameSpeed * g.y;
        }
        m_impulse.x += m_moveInput.x * speed.x * 1.25f;
        m_impulse.y += m_moveInput.y * speed.y * 1.25f;
        // The impulse is added to the present velocity, so speed builds up over several updates
        // until the limit holds it. An axis with a move speed of zero has no limit: its input
        // comes to nothing, but the game speed and the jump push still act there.
        b2Vec2 v = m_body->GetLinearVelocity() + b2Vec2(m_impulse.x, m_impulse.y);
        if (speed.x > 0.0f) {
            v.x = std::clamp(v.x, -speed.x, speed.x);
        }
        if (speed.y > 0.0f) {
            v.y = std::clamp(v.y, -speed.y, speed.y);
        }
        // Applied in the air alone and to both axes, after the limit: a factor of 0.9 turns a
        // speed of 10 into 9 in that update.
        if (!isGrounded()) {
            const sg::SGPoint friction = m_settings->characterFriction();
            v = b2Vec2(v.x * friction.x, v.y * friction.y);
        }
        setLinearVelocity(v);
    }

    // startDeath() only sets this flag, because the state can change while the world is locked and
    // startFall() cannot work then. As the kill request is handled below, a death that starts
    // there begins its fall in the next update().
    if (m_fallPending) {
        m_fallPending = false;
        startFall();
    }
    if (m_killRequested) {
        m_killRequested = false;
        setState(KXPObjectStateDying);
    }
    // A bounce force changed during play clears the grounded bit, so the next ground test counts
    // as a landing and arms the bounce with the new value.
    const sg::SGPoint bounce = m_settings->bounceForce();
    if (bounce.x != m_lastBounceForce.x || bounce.y != m_lastBounceForce.y) {
        m_lastBounceForce = bounce;
        m_stateBits &= ~KXPCharacterGrounded;
    }
    // In a locked world the difference remains and is tried again in the next update().
    // SetFixedRotation() makes Box2D recompute the mass, which keepMassPositive() corrects at the
    // start of the next frame. Switching the lock on also turns the body to the model's starting
    // angle, so it does not freeze while tilted.
    if (m_body && m_body->IsFixedRotation() != m_settings->fixedRotation() && !locked(m_body)) {
        m_body->SetFixedRotation(m_settings->fixedRotation());
        if (m_settings->fixedRotation()) {
            const float angle0 = (m_model ? m_model->rotation(0, 0.0f) : 0.0f) * -kDegreesToRadians;
            if (finiteCoordinate(angle0)) {
                m_body->SetTransform(m_body->GetPosition(), angle0);
            }
        }
    }
}

// A sensor reports contacts but is not held up by them, so the character drops through the ground.
// The bodies joined to it become sensors too, or they would catch on the ground and hold it back.
void KXPObjectAssetCharacter::startFall()
{
    if (!m_body || locked(m_body)) {
        return;
    }
    if (b2Fixture* fixture = m_body->GetFixtureList()) {
        fixture->SetSensor(true);
    }
    const std::shared_ptr<KXModelObjectAssetCharacter> character = characterModel();
    const float fall = character ? character->fallAttribute() : 0.0f;
    setLinearVelocity(b2Vec2(0.0f, fall * 20.0f));
    for (b2JointEdge* edge = m_body->GetJointList(); edge; edge = edge->next) {
        if (edge->other && edge->other != m_anchorBody) {
            if (b2Fixture* fixture = edge->other->GetFixtureList()) {
                fixture->SetSensor(true);
            }
        }
    }
}

// --- state ---

void KXPObjectAssetCharacter::setState(int state)
{
    if (state == KXPObjectStateDying && hasActivePowerup()) {
        return;
    }
    if (m_state == KXPObjectStateRemoved) {
        return;
    }
    if (m_state == KXPObjectStateDying && state != KXPObjectStateRemoved) {
        return;
    }
    KXPObjectAsset::setState(state);
    switch (state) {
    case KXPObjectStateIdle:
        // Idle ends the shooting loop, while active and jumping leave it running, so the sound
        // goes on when the character moves during a shot.
        if (m_shootSound) {
            m_shootSound->finishLoop();
        }
        break;
    case KXPObjectStateShooting:
        if (m_shootingAnimation) {
            m_shootingAnimation->restart();
        }
        if (m_shootSound) {
            m_shootSound->play(true, false);
        }
        break;
    case KXPObjectStateJumping:
        if (m_jumpAnimation) {
            m_jumpAnimation->restart();
        }
        break;
    case KXPObjectStateDying:
        startDeath();
        break;
    case KXPObjectStateRemoved: {
        if (characterHooks().removed) {
            // The controller may hold the last reference: kept alive until the pool drains.
            retain();
            autorelease();
            characterHooks().removed(this);
        }
        sg::SGArray* children = getChildren();
        const unsigned int count = children ? children->count() : 0;
        // Handling one child may shorten the list, so the index is checked against the present
        // count as well as the one taken at the start.
        for (unsigned int i = 0; i < count && i < children->count(); ++i) {
            if (auto* object = dynamic_cast<KXPObject*>(children->objectAtIndex(i))) {
                object->setState(KXPObjectStateRemoved);
            }
        }
        break;
    }
    default:
        break;
    }
}

void KXPObjectAssetCharacter::startDeath()
{
    if (characterHooks().releaseShoot) {
        characterHooks().releaseShoot();
    }
    // Clears the moving bit and the input. The idle state that it asks for is refused, because the
    // character is already dying.
    setMoveDirection(sg::SGPoint(0.0f, 0.0f));
    const std::shared_ptr<KXModelObjectAssetCharacter> character = characterModel();
    const std::shared_ptr<KXModelAnimation> defeated = character ? character->defeatedAnimation() : nullptr;
    if (defeated && !m_deathAnimation) {
        auto* death = new KXPAnimationObject(defeated, true);
        death->setVisible(false);
        death->setOpacityFactor(m_model ? m_model->opacity(0, 0.0f) : 1.0f);
        death->setZOrder(m_model ? m_model->zDepth() : 0);
        death->restart();
        addChild(death);
        // Leaves the child list as the sole holder, which is why the destructor does not release
        // this animation.
        death->release();
        m_deathAnimation = death;
        // Chooses the picture again at once. The pointer must be set before this call, since
        // setVisible() looks for the death animation through it.
        setVisible(true);
    }
    // With nothing to play the character is removed straight away. The camera and sound steps
    // below still run and use its members, so it has to outlive the removed hook; setState() sees
    // to that.
    if (!m_deathAnimation || m_deathAnimation->childModelCount() == 0) {
        playerLog("deathAnimationDidEnd --- ");
        setState(KXPObjectStateRemoved);
    }
    if (character) {
        if (characterHooks().deathCamera) {
            characterHooks().deathCamera(character->cameraFlash(), character->cameraShake());
        }
        if (character->fallAttribute() > 0.0f) {
            m_fallPending = true;
        }
        KXSound::playDetached(character->defeatedSound(), kDeathChannel);
    }
    if (m_shootSound) {
        m_shootSound->finishLoop();
    }
}

// --- drawing ---

void KXPObjectAssetCharacter::showOnly(KXPAnimationObject* chosen)
{
    for (KXPAnimationObject* animation :
         {m_defaultAnimation, m_shootingAnimation, m_jumpAnimation, m_moveAnimation, m_deathAnimation}) {
        if (animation && animation->isVisible() != (animation == chosen)) {
            animation->setVisible(animation == chosen);
        }
    }
}

void KXPObjectAssetCharacter::setVisible(bool visible)
{
    KXPObjectAsset::setVisible(visible);
    // A node pushed through pushDisplayState() takes the place of the character's own animations,
    // so they are all hidden while it is current.
    if (!visible || currentDisplayNode()) {
        showOnly(nullptr);
        return;
    }
    auto hasChildren = [](KXPAnimationObject* animation) {
        return animation && animation->childModelCount() > 0;
    };
    // Tells whether an animation is already on screen. In the air this keeps a jump picture going
    // after the state has moved on to idle, active or shooting, without starting one that was not
    // showing. It has to be read before showOnly() changes the visibility.
    auto shown = [](KXPAnimationObject* animation) { return animation && animation->isVisible(); };
    const bool grounded = isGrounded();
    KXPAnimationObject* chosen = m_defaultAnimation;
    switch (m_state) {
    case KXPObjectStateIdle:
        if (!grounded && shown(m_jumpAnimation)) {
            chosen = m_jumpAnimation;
        } else if ((m_stateBits & KXPCharacterMoving) && hasChildren(m_moveAnimation)) {
            chosen = m_moveAnimation;
        } else if ((m_stateBits & KXPCharacterShooting) && hasChildren(m_shootingAnimation)) {
            chosen = m_shootingAnimation;
        }
        break;
    case KXPObjectStateActive:
        if (!grounded && shown(m_jumpAnimation)) {
            chosen = m_jumpAnimation;
        } else if (hasChildren(m_moveAnimation)) {
            chosen = m_moveAnimation;
        }
        break;
    case KXPObjectStateShooting:
        if (!grounded && shown(m_jumpAnimation)) {
            chosen = m_jumpAnimation;
        } else if (shown(m_moveAnimation)) {
            chosen = m_moveAnimation;
        } else if (hasChildren(m_shootingAnimation)) {
            chosen = m_shootingAnimation;
        }
        break;
    case KXPObjectStateJumping:
        if (hasChildren(m_jumpAnimation)) {
            chosen = m_jumpAnimation;
        }
        break;
    case KXPObjectStateDying:
        if (hasChildren(m_deathAnimation)) {
            chosen = m_deathAnimation;
        }
        break;
    // Any other state leaves the animations as they are.
    default:
        return;
    }
    showOnly(chosen);
}

// --- contacts ---

void KXPObjectAssetCharacter::beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld)
{
    KXPObjectAsset::beginContact(other, contact, fromWorld);
    // The base has already handled the contact; a dying or removed character takes and deals no
    // further damage here.
    if (m_state == KXPObjectStateDying || m_state == KXPObjectStateRemoved || !other) {
        return;
    }
    if (m_destroyKind != kDestroyNo || other->destroyKind() != kDestroyNo) {
        applyDamage(this, other);
    }
}

void KXPObjectAssetCharacter::preSolve(KXPObjectAsset* other, b2Contact* contact, const b2Manifold* oldManifold)
{
    (void)oldManifold;
    if (!contact) {
        return;
    }
    if (other) {
        const int both = KXPObjectTypeCharacter | KXPObjectTypeUnit;
        // Both bits must be set, so a character that is not also a unit still collides. Box2D
        // enables a contact again in each step, so it has to be disabled here each time.
        if ((other->getType() & both) == both || other->isSpawning()) {
            contact->SetEnabled(false);
        }
    }
    contact->GetWorldManifold(&m_contactManifold);
    const float platformFriction = m_settings ? m_settings->platformFriction() : 0.0f;
    // Friction fades as the surface gets steeper, so the character does not stick to walls: level
    // ground (normal x of 0) keeps all of it, a slope of 45 degrees (0.707) about 0.29 of it, and
    // a wall (1) none.
    contact->SetFriction(platformFriction * (1.0f - std::fabs(m_contactManifold.normal.x)));
}

// --- queries ---

sg::SGRect KXPObjectAssetCharacter::getBodyAABB()
{
    // Box2D drops the collision proxies of a disabled body, and GetAABB() needs one, so the body's
    // state is tested before the box is read.
    if (!m_body || !m_body->IsEnabled() || !m_body->GetFixtureList()) {
        return sg::SGRect(0.0f, 0.0f, 0.0f, 0.0f);
    }
    const b2AABB box = m_body->GetFixtureList()->GetAABB(0);
    b2Vec2 offset(0.0f, 0.0f);
    if (m_mouseJoint) {
        // With a mouse joint the box is shifted to where it would be once the body's centre
        // reaches the target, ahead of the body itself. The four values returned are the lower and
        // upper corners, in metres.
        offset = m_mouseJoint->GetTarget() - m_body->GetWorldCenter();
    }
    return sg::SGRect(box.lowerBound.x + offset.x, box.lowerBound.y + offset.y, box.upperBound.x + offset.x,
                      box.upperBound.y + offset.y);
}

bool KXPObjectAssetCharacter::castsShadow()
{
    if (m_state == KXPObjectStateDying || m_state == KXPObjectStateRemoved) {
        return false;
    }
    const std::shared_ptr<KXModelObjectAssetCharacter> character = characterModel();
    return character && character->castShadow();
}
