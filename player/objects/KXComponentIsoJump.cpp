/*
 * Makes an asset jump on screen without moving its physics body. Input callbacks only note a
 * request; update() turns it into startJump(), then moves the shown node each frame until the time
 * runs out or the node is back at height 0, and endJump() restores the owner. startJump() pushes
 * one display overlay per jump, so whatever ends the jump has to pop as many as m_jumpsDone
 * counts. If the owner dies or is removed in the air, stateChanged() raises its node and body to
 * the height shown.
 */
#include "player/objects/KXComponentIsoJump.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <box2d/box2d.h>

#include "audio/sound/KXSound.h"
#include "description/models/components/KXModelComponentIsoJump.h"
#include "engine/base/SGArray.h"
#include "description/models/resources/KXModelSound.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPPhysicsGuard.h"

namespace {

// Game-world sounds.
constexpr int kIsoJumpSoundChannel = 1;
// The jump animation shows above the owner's other nodes.
constexpr int kJumpAnimationZOffset = 500;

bool endsPlay(int state)
{
    return state == KXPObjectStateDying || state == KXPObjectStateRemoved;
}

bool worldLocked(const b2Body* body)
{
    // Box2D does not allow a body to be moved while its world is in a step. No body counts as not
    // locked.
    return body && KXPPhysicsGuard::isLocked(body->GetWorld());
}

KXSound* makeSound(const std::shared_ptr<KXModelSound>& model)
{
    return model ? new KXSound(model, kIsoJumpSoundChannel) : nullptr;
}

void playOnce(KXSound* sound)
{
    if (sound) {
        sound->play(false, false);
    }
}

void stopSound(KXSound* sound)
{
    if (sound) {
        sound->stop();
    }
}

} // namespace

KXComponentIsoJump::KXComponentIsoJump() = default;

KXComponentIsoJump::~KXComponentIsoJump()
{
    // Done before anything is released: the callbacks use members of this class, which are already
    // gone when the base destructor unsubscribes.
    unsubscribeFromInput();
    releaseAnimations();
    delete m_jumpSound;
    delete m_doubleJumpSound;
}

std::shared_ptr<KXModelComponentIsoJump> KXComponentIsoJump::jumpModel() const
{
    return std::dynamic_pointer_cast<KXModelComponentIsoJump>(model());
}

bool KXComponentIsoJump::hasJumpAnimation() const
{
    return m_jumpAnimation && m_jumpAnimation->childModelCount() > 0;
}

void KXComponentIsoJump::releaseAnimations()
{
    if (m_groundAnimation) {
        m_groundAnimation->release();
        m_groundAnimation = nullptr;
    }
    if (m_jumpAnimation) {
        m_jumpAnimation->release();
        m_jumpAnimation = nullptr;
    }
}

void KXComponentIsoJump::setModel(const std::shared_ptr<KXModelComponent>& model)
{
    KXComponent::setModel(model);
    unsubscribeFromInput();
    delete m_jumpSound;
    delete m_doubleJumpSound;
    m_jumpSound = nullptr;
    m_doubleJumpSound = nullptr;
    const std::shared_ptr<KXModelComponentIsoJump> jump = jumpModel();
    if (!jump) {
        return;
    }
    // Must be stored before subscribing: catching up can call onPress or onRelease at once, and
    // both test the sender against m_event. A request noted that early waits for the first update.
    m_event = KXComponentControlEvent(jump->event());
    subscribeToControlEvent(m_event, [this](sg::SGObject* sender) { onPress(sender); },
                            [this](sg::SGObject* sender) { onRelease(sender); });
    m_jumpSound = makeSound(jump->jumpSound());
    m_doubleJumpSound = makeSound(jump->doubleJumpSound());
}

void KXComponentIsoJump::setObject(KXPObjectAsset* owner)
{
    KXComponent::setObject(owner);
    releaseAnimations();
    const std::shared_ptr<KXModelComponentIsoJump> jump = jumpModel();
    if (!jump || !owner) {
        return;
    }
    if (std::shared_ptr<KXModelAnimation> ground = jump->groundAnimation()) {
        m_groundAnimation = new KXPAnimationObject(ground, true);
        m_groundAnimation->setZOrder(owner->getZOrder());
        owner->addChild(m_groundAnimation, m_groundAnimation->getZOrder());
        m_groundAnimation->setVisible(false);
    }
    if (std::shared_ptr<KXModelAnimation> animation = jump->animation()) {
        m_jumpAnimation = new KXPAnimationObject(animation, true);
        m_jumpAnimation->setZOrder(owner->getZOrder() + kJumpAnimationZOffset);
        m_jumpAnimation->setVisible(false);
        if (jump->synchronizeAnimation()) {
            // Its frame follows the vertical speed.
            m_jumpAnimation->stop();
        }
    }
}

void KXComponentIsoJump::onPress(sg::SGObject* sender)
{
    if (!m_event.accepts(sender)) {
        return;
    }
    m_buttonHeld = true;
    const std::shared_ptr<KXModelComponentIsoJump> jump = jumpModel();
    // The press asks for the jump unless the model waits for the release; m_buttonHeld is kept in
    // both cases, for continuous jumping.
    if (!jump || !jump->activateOnRelease()) {
        m_jumpRequested = true;
    }
}

void KXComponentIsoJump::onRelease(sg::SGObject* sender)
{
    if (!m_event.accepts(sender)) {
        return;
    }
    m_buttonHeld = false;
    const std::shared_ptr<KXModelComponentIsoJump> jump = jumpModel();
    if (jump && jump->activateOnRelease()) {
        m_jumpRequested = true;
    }
}

void KXComponentIsoJump::startJump()
{
    KXPObjectAsset* owner = object();
    const std::shared_ptr<KXModelComponentIsoJump> jump = jumpModel();
    // The count is compared as a float: with a jump count of 2, the jumps at 0 and 1 done may
    // start, and a third is refused until endJump() clears the counter.
    if (!owner || !jump || !hasJumpAnimation() || static_cast<float>(m_jumpsDone) >= jump->jumpCount() ||
        endsPlay(owner->getState())) {
        return;
    }
    // A jump in the air goes on from the current height with a fresh velocity; the first one
    // starts from the origin.
    if (m_jumping) {
        playOnce(m_doubleJumpSound);
    } else {
        m_jumpAnimation->setPosition(sg::SGPoint(0.0f, 0.0f));
        playOnce(m_jumpSound);
    }
    m_velocity = jump->jumpVelocity();
    m_jumping = true;
    m_rising = true;
    // Only the time since this jump restarts. m_airTime runs on through a double jump, so
    // jumpDuration limits the whole flight.
    m_sinceJump = 0.0f;
    ++m_jumpsDone;
    m_jumpAnimation->restart();
    owner->pushDisplayState(KXPDisplayPriorityIsoJump, m_jumpAnimation, jump->collisionShape());
    if (m_groundAnimation) {
        m_groundAnimation->setZOrder(owner->getZOrder());
        m_groundAnimation->restart();
        m_groundAnimation->setVisible(true);
    }
    owner->setActive(false);
}

void KXComponentIsoJump::endJump()
{
    if (!hasJumpAnimation()) {
        return;
    }
    m_airTime = 0.0f;
    m_jumping = false;
    m_rising = false;
    KXPObjectAsset* owner = object();
    const std::shared_ptr<KXModelComponentIsoJump> jump = jumpModel();
    const std::shared_ptr<KXModelPolygon> shape = jump ? jump->collisionShape() : nullptr;
    // One pop for each push made by startJump(): a double jump takes two.
    for (int i = 0; owner && i < m_jumpsDone; ++i) {
        owner->popDisplayState(KXPDisplayPriorityIsoJump, m_jumpAnimation, shape);
    }
    m_jumpsDone = 0;
    m_jumpAnimation->setVisible(false);
    m_jumpAnimation->stop();
    if (owner) {
        owner->setActive(true);
        if (auto* character = dynamic_cast<KXPObjectAssetCharacter*>(owner)) {
            character->land(false);
            character->land(true);
        } else if (worldLocked(owner->getBody())) {
            // A state change may touch bodies: applied by the owner's next update, after the step.
            owner->requestState(KXPObjectStateIdle);
        } else {
            owner->setState(KXPObjectStateIdle);
        }
    }
    if (m_groundAnimation) {
        m_groundAnimation->setVisible(false);
        m_groundAnimation->stop();
    }
    stopSound(m_jumpSound);
    stopSound(m_doubleJumpSound);
}

void KXComponentIsoJump::applyPendingLift()
{
    KXPObjectAsset* owner = object();
    b2Body* body = owner ? owner->getBody() : nullptr;
    if (!body) {
        m_liftPending = false;
        return;
    }
    // Leaves m_liftPending set, so the next update() tries again.
    if (worldLocked(body)) {
        return;
    }
    m_liftPending = false;
    const b2Vec2 position = body->GetPosition();
    // The lift is in points and the body in metres; x and the angle stay.
    body->SetTransform(b2Vec2(position.x, position.y + m_pendingLift * KXPObjectAsset::kMetresPerPoint), body->GetAngle());
    m_pendingLift = 0.0f;
}

void KXComponentIsoJump::update(float dt)
{
    if (m_liftPending) {
        applyPendingLift();
    }
    if (m_jumpRequested) {
        // Cleared even if startJump() refuses, so a press made too early is not remembered;
        // several presses between two updates count as one.
        m_jumpRequested = false;
        startJump();
    }
    setActive(m_jumping);
    KXPObjectAsset* owner = object();
    const std::shared_ptr<KXModelComponentIsoJump> jump = jumpModel();
    if (!owner || !jump) {
        return;
    }
    if (!m_jumping) {
        if (m_jumpAnimation) {
            m_jumpAnimation->setVisible(false);
        }
        // With the button still held, the next jump starts in the first update after landing and
        // begins to move in the update after that.
        if (jump->continuousJump() && m_buttonHeld) {
            startJump();
        }
        return;
    }
    KXPAnimationObject* shown = owner->currentDisplayNode();
    if (!shown) {
        endJump();
        return;
    }
    const float step = jump->jumpSpeed() * dt;
    m_airTime += dt;
    m_sinceJump += dt;

    // Carried animations move with the shown one. The search leaves out the shown node itself, or
    // it would move twice per frame.
    std::vector<sg::SGNode*> lifted{shown};
    for (unsigned int i = 0; i < owner->getChildrenCount(); ++i) {
        auto* child = dynamic_cast<KXPAnimationObject*>(static_cast<sg::SGNode*>(owner->getChildren()->objectAtIndex(i)));
        if (child && child != shown && owner->isCarrying(child)) {
            lifted.push_back(child);
        }
    }
    for (sg::SGNode* node : lifted) {
        const sg::SGPoint& at = node->getPosition();
        node->setPosition(sg::SGPoint(at.x + step * m_velocity.x, at.y + step * m_velocity.y));
    }
    // Checked after the move, since a jump starts at height 0 and would otherwise end before it
    // left the ground.
    if (m_airTime > jump->jumpDuration() || shown->getPosition().y <= 0.0f) {
        for (sg::SGNode* node : lifted) {
            node->setPosition(sg::SGPoint(0.0f, 0.0f));
        }
        endJump();
        return;
    }
    // Gravity is subtracted, so a positive y pulls down. With a jump speed of 2 and dt 0.05 the
    // step is 0.1, and a gravity of 100 takes 10 off the velocity.
    if (!m_rising) {
        const sg::SGPoint& gravity = jump->jumpGravity();
        m_velocity = sg::SGPoint(m_velocity.x - step * gravity.x, m_velocity.y - step * gravity.y);
    }
    // Placed after the gravity step: the frame that passes jumpTimeout still rises freely, and
    // gravity starts with the next one.
    if (m_sinceJump > jump->jumpTimeout()) {
        m_rising = false;
    }
    if (m_jumpAnimation && jump->synchronizeAnimation() && shown == m_jumpAnimation) {
        const float top = jump->jumpVelocity().y;
        // Without a vertical jump speed there is no range to map: the frame stays.
        if (top != 0.0f && std::isfinite(top) && std::isfinite(m_velocity.y)) {
            // min and max keep the bounds in order for a negative top, as std::clamp requires.
            const float v = std::clamp(m_velocity.y, std::min(-top, top), std::max(-top, top));
            // Maps top to 0, no speed to 0.5 and -top to 1. With top 100 and 8 frames, a velocity
            // of 50 gives 150 / -200 + 1 = 0.25 and so frame 2.
            const double position = (static_cast<double>(v) + top) / (-2.0 * top) + 1.0;
            m_jumpAnimation->setFrame(static_cast<int>(std::trunc(position * m_jumpAnimation->frameCount())));
        }
    }
}

void KXComponentIsoJump::stateChanged()
{
    KXPObjectAsset* owner = object();
    if (!owner || !endsPlay(owner->getState()) || !m_jumping) {
        return;
    }
    // Cleared first, so going on from dying to removed does not lift the owner a second time.
    m_jumping = false;
    const float lift = m_jumpAnimation ? m_jumpAnimation->getPosition().y : 0.0f;
    if (owner->getBody()) {
        // The death happens where the owner was shown; the body moves after the step when it is on.
        m_pendingLift += lift;
        m_liftPending = true;
        applyPendingLift();
    }
    const sg::SGPoint& at = owner->getPosition();
    // The node is raised at once, with or without a body; only the body may have to wait.
    owner->setPosition(sg::SGPoint(at.x, at.y + lift));
    const std::shared_ptr<KXModelComponentIsoJump> jump = jumpModel();
    const std::shared_ptr<KXModelPolygon> shape = jump ? jump->collisionShape() : nullptr;
    for (int i = 0; i < m_jumpsDone; ++i) {
        owner->popDisplayState(KXPDisplayPriorityIsoJump, m_jumpAnimation, shape);
    }
    if (m_jumpAnimation) {
        m_jumpAnimation->setPosition(sg::SGPoint(0.0f, 0.0f));
        m_jumpAnimation->setVisible(false);
    }
    if (m_groundAnimation) {
        m_groundAnimation->setVisible(false);
    }
}
