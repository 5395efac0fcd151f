/*
 * Keeps a stored pair of linear and angular velocities and copies it onto the owner's body at
 * every update. setModel loads the pair and hooks up the button event, while setObject hooks up
 * the contact event, which needs an owner to listen to. Both events end in applyMultiplier, whose
 * result reaches the body with the next update. setObject reads the event from the model, so the
 * model has to be set before the owner for contacts to be heard.
 */
#include "player/objects/KXComponentMotor.h"

#include <cmath>

#include <box2d/box2d.h>

#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/components/KXModelComponentMotor.h"
#include "description/models/objects/KXBaseModelObjectAssetUnit.h"
#include "player/objects/KXPObjectAsset.h"
#include "description/store/PlayerLog.h"

KXComponentMotor::KXComponentMotor() = default;

KXComponentMotor::~KXComponentMotor()
{
    playerLog("[KXComponentMotor] deallocate");
    unsubscribeFromInput();
}

std::shared_ptr<KXModelComponentMotor> KXComponentMotor::motorModel() const
{
    return std::dynamic_pointer_cast<KXModelComponentMotor>(model());
}

void KXComponentMotor::setModel(const std::shared_ptr<KXModelComponent>& model)
{
    KXComponent::setModel(model);
    unsubscribeFromInput();
    const std::shared_ptr<KXModelComponentMotor> motor = motorModel();
    if (!motor) {
        return;
    }
    // Setting a model starts again from its plain velocities; earlier multiplications are lost.
    m_linearVelocity = motor->linearVelocity();
    m_angularVelocity = motor->angularVelocity();
    if (motor->event() == "kEventButton") {
        subscribeToInput(11, [this](sg::SGObject*) { applyMultiplier(); }, 0);
    }
}

void KXComponentMotor::setObject(KXPObjectAsset* owner)
{
    // The listener must leave the previous owner before the base call replaces object().
    if (KXPObjectAsset* previous = object()) {
        previous->removeListener(this);
    }
    KXComponent::setObject(owner);
    const std::shared_ptr<KXModelComponentMotor> motor = motorModel();
    if (owner && motor && motor->event() == "kEventCollision") {
        owner->addListener(KXPAssetListenerOnContact, this, &KXComponentMotor::onContact);
    }
}

void KXComponentMotor::update(float dt)
{
    (void)dt;
    KXPObjectAsset* owner = object();
    b2Body* body = owner ? owner->getBody() : nullptr;
    if (!body || body->GetType() == b2_staticBody) {
        return;
    }
    const b2Vec2 current = body->GetLinearVelocity();
    // A stored (3, 0) on a body moving at (1, -5) gives (3, -5). A multiplier of 0 therefore hands
    // the axis back to the body instead of stopping it.
    const b2Vec2 velocity(m_linearVelocity.x != 0.0f ? m_linearVelocity.x : current.x,
                          m_linearVelocity.y != 0.0f ? m_linearVelocity.y : current.y);
    // A non-finite value (multiplied past the float range) would poison the body: never written.
    if (std::isfinite(velocity.x) && std::isfinite(velocity.y)) {
        body->SetLinearVelocity(velocity);
    }
    // Unlike a linear axis, a stored 0 is written here too and stops the body's spin.
    if (std::isfinite(m_angularVelocity)) {
        body->SetAngularVelocity(m_angularVelocity);
    }
}

void KXComponentMotor::applyMultiplier()
{
    const std::shared_ptr<KXModelComponentMotor> motor = motorModel();
    if (!motor) {
        return;
    }
    const sg::SGPoint& multiplier = motor->linearMultiplier();
    // The result replaces the stored value, so calls compound: 3 with a multiplier of 2 becomes 6,
    // then 12.
    m_linearVelocity = sg::SGPoint(m_linearVelocity.x * multiplier.x, m_linearVelocity.y * multiplier.y);
    m_angularVelocity *= motor->angularMultiplier();
}

void KXComponentMotor::onContact(KXPObjectAsset* owner, KXPObjectAsset* other)
{
    (void)owner;
    const std::shared_ptr<KXModelComponentMotor> motor = motorModel();
    if (!other || !motor || !(other->getType() & KXPObjectTypeUnit)) {
        return;
    }
    auto unit = std::dynamic_pointer_cast<KXBaseModelObjectAssetUnit>(other->getModel());
    const std::shared_ptr<KXModelAssetObstacle> obstacle = unit ? unit->assetObstacle() : nullptr;
    if (obstacle && static_cast<long long>(obstacle->id()) == motor->affectedAssetId()) {
        applyMultiplier();
    }
}
