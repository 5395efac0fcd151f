/*
 * Turns requests from controls, contacts and the scene start into a timed velocity drive of the
 * owner's body. update settles them in a fixed order: other moves off, this one on, this one off,
 * then the velocity write and the timer. applyActive does the switching, swaps the overlay and the
 * owner's active flag, and has computeVelocity take the velocity once for the whole run. setObject
 * reads the animation and event from the model, so the model has to be set before the owner.
 */
#include "player/objects/KXComponentMove.h"

#include <cmath>
#include <functional>

#include <box2d/box2d.h>

#include "audio/sound/KXSound.h"
#include "description/models/assets/KXModelAsset.h"
#include "description/models/components/KXModelComponentMove.h"
#include "description/models/objects/KXBaseModelObject.h"
#include "description/models/resources/KXModelSound.h"
#include "player/objects/KXComponentIsoJump.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/progress/KXSwitchStates.h"

namespace {

// Game-world sounds.
constexpr int kMoveSoundChannel = 1;
// Codes kept in m_operation and read by combine; replace doubles as the fallback for an unknown
// operation name.
constexpr int kReplace = 0;
constexpr int kAdd = 1;
constexpr int kMultiply = 2;
// "Affected asset" values that stand for kinds of objects.
constexpr int kAnyObject = -1;
constexpr int kAnyCharacter = -2;
constexpr int kAnyUnit = -3;

// Both sides of a contact must have one of these type bits before the affected asset is even
// compared.
constexpr int kMovers = KXPObjectTypeCharacter | KXPObjectTypeUnit;

// With an own value of 4 and a model value of 3, replace gives 3, add gives 7 and multiply gives
// 12.
float combine(int operation, float own, float value)
{
    switch (operation) {
    case kMultiply:
        return own * value;
    case kAdd:
        return own + value;
    default:
        return value;
    }
}

} // namespace

KXComponentMove::KXComponentMove() = default;

KXComponentMove::~KXComponentMove()
{
    unsubscribeFromInput();
    if (m_moveAnimation) {
        m_moveAnimation->release();
        m_moveAnimation = nullptr;
    }
    delete m_sound;
}

std::shared_ptr<KXModelComponentMove> KXComponentMove::moveModel() const
{
    return std::dynamic_pointer_cast<KXModelComponentMove>(model());
}

void KXComponentMove::setModel(const std::shared_ptr<KXModelComponent>& model)
{
    KXComponent::setModel(model);
    // The old model's subscriptions go before new ones are made, or its controls would keep
    // driving this move.
    unsubscribeFromInput();
    delete m_sound;
    m_sound = nullptr;
    const std::shared_ptr<KXModelComponentMove> move = moveModel();
    if (!move) {
        return;
    }
    m_event = KXComponentControlEvent(move->event());
    subscribeToControlEvent(m_event, [this](sg::SGObject* sender) { onPress(sender); },
                            [this](sg::SGObject* sender) { onRelease(sender); });
    const std::string& operation = move->mathematicalOperation();
    m_operation = operation == "kAdd" ? kAdd : operation == "kMultiply" ? kMultiply : kReplace;
    if (std::shared_ptr<KXModelSound> sound = move->sound()) {
        m_sound = new KXSound(sound, kMoveSoundChannel);
    }
}

void KXComponentMove::setObject(KXPObjectAsset* owner)
{
    KXComponent::setObject(owner);
    if (m_moveAnimation) {
        m_moveAnimation->release();
        m_moveAnimation = nullptr;
    }
    const std::shared_ptr<KXModelComponentMove> move = moveModel();
    if (!move || !owner) {
        return;
    }
    if (std::shared_ptr<KXModelAnimation> animation = move->animation()) {
        auto* node = new KXPAnimationObject(animation, true);
        // An animation without child models has nothing to show. m_moveAnimation then stays null
        // and activation pushes the owner's own collision shape instead.
        if (node->childModelCount() > 0) {
            node->setZOrder(owner->getZOrder());
            node->setVisible(false);
            m_moveAnimation = node;
        } else {
            node->release();
        }
    }
    if (move->event() == "kEventCollision") {
        owner->addListener(KXPAssetListenerOnContact, this, &KXComponentMove::onContact);
    } else if (move->event() == "kEventStart") {
        // Only the activation is requested: unlike a press or a contact, a start does not ask the
        // owner's other moves to end.
        m_activateRequested = true;
    }
}

void KXComponentMove::onPress(sg::SGObject* sender)
{
    if (!m_event.accepts(sender)) {
        return;
    }
    const std::shared_ptr<KXModelComponentMove> move = moveModel();
    // A press is ignored in release mode, and also while the move runs, so it cannot restart the
    // timer.
    if ((move && move->activateOnRelease()) || isActive()) {
        return;
    }
    m_activateRequested = true;
    m_deactivateOthersRequested = true;
}

void KXComponentMove::onRelease(sg::SGObject* sender)
{
    if (!m_event.accepts(sender)) {
        return;
    }
    const std::shared_ptr<KXModelComponentMove> move = moveModel();
    // In release mode a release only starts the move and never ends it; that is left to the
    // timeout, another move or the owner's death.
    if (move && move->activateOnRelease()) {
        if (!isActive()) {
            m_activateRequested = true;
        }
        return;
    }
    if (isActive()) {
        m_deactivateRequested = true;
    } else {
        // A press not applied yet is withdrawn.
        m_activateRequested = false;
        m_deactivateOthersRequested = false;
    }
}

void KXComponentMove::onContact(KXPObjectAsset* owner, KXPObjectAsset* other)
{
    const std::shared_ptr<KXModelComponentMove> move = moveModel();
    // Contacts during a running move are ignored, so touching the same object again neither
    // restarts the timer nor recomputes the velocity.
    if (isActive() || !owner || !other || !move || !(owner->getType() & kMovers) || !(other->getType() & kMovers)) {
        return;
    }
    const int affected = move->affectedAssetId();
    bool matches = false;
    if (affected == kAnyObject) {
        matches = true;
    } else if (affected == kAnyCharacter) {
        matches = (other->getType() & KXPObjectTypeCharacter) != 0;
    } else if (affected == kAnyUnit) {
        matches = (other->getType() & KXPObjectTypeUnit) != 0;
    } else {
        const std::shared_ptr<KXModelAsset> asset = other->assetModel();
        matches = asset && static_cast<long long>(asset->id()) == affected;
    }
    if (matches) {
        m_activateRequested = true;
        m_deactivateOthersRequested = true;
    }
}

void KXComponentMove::update(float dt)
{
    KXPObjectAsset* owner = object();
    if (m_deactivateOthersRequested) {
        // Cleared before the loop because another move with the same request calls update on this
        // one in turn; with the flag down, that nested call does not loop again.
        m_deactivateOthersRequested = false;
        if (owner) {
            for (KXComponent* component : owner->components()) {
                auto* move = dynamic_cast<KXComponentMove*>(component);
                if (!move) {
                    continue;
                }
                if (move != this) {
                    // Lets the other move use up its own pending requests before it is switched
                    // off. Otherwise a waiting activation could start it again one frame later;
                    // only a running jump still holds such a request back.
                    move->update(dt);
                }
                move->setActive(false);
            }
        }
    }
    if (m_activateRequested) {
        if (owner) {
            for (KXComponent* component : owner->components()) {
                auto* jump = dynamic_cast<KXComponentIsoJump*>(component);
                // The return leaves the request set for the next frame and also passes over the
                // velocity write and the timer below.
                if (jump && jump->isJumping()) {
                    // Waits until the owner has landed.
                    return;
                }
            }
        }
        m_activateRequested = false;
        setActive(true);
    }
    // Handled after the activation, so when both are pending the move ends up inactive.
    if (m_deactivateRequested) {
        m_deactivateRequested = false;
        setActive(false);
    }
    if (!isActive()) {
        return;
    }
    const std::shared_ptr<KXModelComponentMove> move = moveModel();
    b2Body* body = owner ? owner->getBody() : nullptr;
    if (move && body && owner->isAwake() && !owner->isAsleep()) {
        const b2Vec2 current = body->GetLinearVelocity();
        // Axes the model does not set follow the body: with m_velocity (5, 2), only x set and a
        // body at (1, -3), the result is (5, -3).
        const b2Vec2 velocity(move->hasLinearVelocityX() ? m_velocity.x : current.x,
                              move->hasLinearVelocityY() ? m_velocity.y : current.y);
        if (std::isfinite(velocity.x) && std::isfinite(velocity.y)) {
            body->SetLinearVelocity(velocity);
        }
        if (move->hasAngularVelocity() && std::isfinite(m_angularVelocity)) {
            body->SetAngularVelocity(m_angularVelocity);
        }
    }
    // A timeout of 0 means no time limit. The activating update already counts: 0.05 at steps of
    // 0.02 leaves 0.03, 0.01, then -0.01, so the third update requests the end and the fourth
    // applies it. Time also runs while the body is not written.
    if (m_timer > 0.0f) {
        m_timer -= dt;
        if (m_timer <= 0.0f) {
            m_deactivateRequested = true;
        }
    }
}

void KXComponentMove::setActive(bool active)
{
    applyActive(active, false);
}

void KXComponentMove::receiveCopiedActivity(bool active)
{
    applyActive(active, true);
}

void KXComponentMove::applyActive(bool active, bool fromCopy)
{
    KXPObjectAsset* owner = object();
    // The equality test keeps pushes and pops paired, since a repeated activation never reaches
    // the push. A dying owner is handled by stateChanged instead.
    if (isActive() == active || !owner || owner->getState() == KXPObjectStateDying ||
        owner->getState() == KXPObjectStateRemoved) {
        return;
    }
    KXComponent::setActive(active);
    const std::shared_ptr<KXModelComponentMove> move = moveModel();
    if (!active) {
        popOverlay();
        if (m_moveAnimation) {
            m_moveAnimation->setVisible(false);
            m_moveAnimation->stop();
        }
        owner->setActive(true);
        return;
    }
    // Each activation inverts the whole shared switch table, so a second activation puts the
    // entries back unless something else changed them.
    if (move && move->forcedSwitchButton()) {
        for (auto& entry : KXSwitchStates::entries()) {
            entry.second = !entry.second;
        }
    }
    if (m_sound) {
        m_sound->play(false, false);
    }
    // The owner counts as inactive for as long as the move runs; both ways of ending the move set
    // it active again.
    owner->setActive(false);
    m_timer = move ? move->timeout() : 0.0f;
    popOverlay();
    if (m_moveAnimation) {
        m_moveAnimation->restart();
        // The pushed pair is remembered because the pop has to name the same node and shape, even
        // if the model or the owner's shape has changed by then.
        m_pushedNode = m_moveAnimation;
        m_pushedShape = move ? move->collisionShape() : nullptr;
    } else {
        m_pushedNode = nullptr;
        m_pushedShape = owner->getModel() ? owner->getModel()->collisionShape() : nullptr;
    }
    owner->pushDisplayState(KXPDisplayPriorityMove, m_pushedNode, m_pushedShape);
    m_pushed = true;
    computeVelocity(fromCopy);
}

void KXComponentMove::popOverlay()
{
    // A separate flag is needed because node and shape may both be null in a valid push, so the
    // pointers cannot tell whether one is outstanding.
    if (!m_pushed) {
        return;
    }
    m_pushed = false;
    if (KXPObjectAsset* owner = object()) {
        owner->popDisplayState(KXPDisplayPriorityMove, m_pushedNode, m_pushedShape);
    }
    m_pushedNode = nullptr;
    m_pushedShape.reset();
}

void KXComponentMove::computeVelocity(bool fromCopy)
{
    KXPObjectAsset* owner = object();
    const std::shared_ptr<KXModelComponentMove> move = moveModel();
    b2Body* body = owner ? owner->getBody() : nullptr;
    if (body) {
        // The body's velocity is read once at activation. Adding 3 to a body at 4 thus holds it at
        // 7 every frame instead of speeding it up frame by frame.
        const b2Vec2 own = body->GetLinearVelocity();
        m_velocity = sg::SGPoint(own.x, own.y);
        m_angularVelocity = body->GetAngularVelocity();
        // A copy takes over the body's velocity as it is; applying the operation again would add
        // or multiply twice.
        if (fromCopy || !move) {
            return;
        }
        const sg::SGPoint& value = move->linearVelocity();
        if (move->hasLinearVelocityX()) {
            m_velocity.x = combine(m_operation, m_velocity.x, value.x);
        }
        if (move->hasLinearVelocityY()) {
            m_velocity.y = combine(m_operation, m_velocity.y, value.y);
        }
        if (move->hasAngularVelocity()) {
            m_angularVelocity = combine(m_operation, m_angularVelocity, move->angularVelocity());
        }
        return;
    }
    if (fromCopy) {
        m_velocity = sg::SGPoint(0.0f, 0.0f);
        m_angularVelocity = 0.0f;
        return;
    }
    // Without a body there is nothing to multiply, so the stored values stay. Add and replace both
    // take the model's values, as if the owner were at rest.
    if (!move || m_operation == kMultiply) {
        return;
    }
    const sg::SGPoint& value = move->linearVelocity();
    if (move->hasLinearVelocityX()) {
        m_velocity.x = value.x;
    }
    if (move->hasLinearVelocityY()) {
        m_velocity.y = value.y;
    }
    if (move->hasAngularVelocity()) {
        m_angularVelocity = move->angularVelocity();
    }
}

void KXComponentMove::stateChanged()
{
    KXPObjectAsset* owner = object();
    if (!owner || owner->getState() != KXPObjectStateDying || !isActive()) {
        return;
    }
    // Calls the base directly, because applyActive refuses a dying owner; the needed parts of its
    // switching off are therefore repeated here.
    KXComponent::setActive(false);
    popOverlay();
    if (m_moveAnimation) {
        m_moveAnimation->setVisible(false);
    }
    owner->setActive(true);
}
