#pragma once

#include <memory>

#include "engine/math/SGPoint.h"
#include "player/objects/KXComponent.h"

namespace sg {
class SGObject;
}

class KXModelComponentMotor;

// Drives its owner's body every frame with a linear and angular velocity, whatever its active flag; the
// action button or a contact with a unit of a given obstacle multiplies them. Contacts only multiply the
// stored values; the body is written in update, outside the world step.
class KXComponentMotor : public KXComponent {
public:
    KXComponentMotor();
    // Logs "[KXComponentMotor] deallocate" and drops the subscriptions.
    ~KXComponentMotor() override;

    // Writes the velocities to a non-static body (a zero linear axis keeps the body's own).
    void update(float dt) override;
    // Takes the velocities; "kEventButton" subscribes the action button's press.
    void setModel(const std::shared_ptr<KXModelComponent>& model) override;
    // "kEventCollision" listens to the owner's contacts.
    void setObject(KXPObjectAsset* owner) override;

    // Multiplies the velocities by the model's multipliers (again at every call).
    void applyMultiplier();
    // A contact of the owner: a unit whose obstacle asset is the "Affected asset" multiplies.
    void onContact(KXPObjectAsset* owner, KXPObjectAsset* other);

    sg::SGPoint linearVelocity() const { return m_linearVelocity; }
    float angularVelocity() const { return m_angularVelocity; }

private:
    std::shared_ptr<KXModelComponentMotor> motorModel() const;

    sg::SGPoint m_linearVelocity;
    float m_angularVelocity = 0.0f;
};
