#pragma once

#include <memory>

#include "engine/math/SGPoint.h"
#include "player/objects/KXComponent.h"
#include "player/objects/KXComponentControlEvent.h"

namespace sg {
class SGObject;
}

class KXModelComponentMove;
class KXModelPolygon;
class KXPAnimationObject;
class KXSound;

// While active, drives its owner's body with a velocity computed at activation (set, added to or
// multiplied with the body's own), shows its animation and shape as display state 4 and ends by a
// control, a timeout or death. Activated by a control, a contact or the start of the scene; one move
// of an owner is active at a time, and an activation waits while an iso jump of the owner is in the
// air. Control and contact callbacks only set request flags; update applies them after the step.
class KXComponentMove : public KXComponent {
public:
    KXComponentMove();
    // Drops the subscriptions (base), releases the animation and deletes the sound.
    ~KXComponentMove() override;

    void update(float dt) override;
    void setModel(const std::shared_ptr<KXModelComponent>& model) override;
    void setObject(KXPObjectAsset* owner) override;
    // A dying owner ends the move at once.
    void stateChanged() override;
    // applyActive(active, false).
    void setActive(bool active) override;
    // applyActive(active, true): a copy keeps moving as the object it was copied from.
    void receiveCopiedActivity(bool active) override;

    // Nothing when the flag already has that value or the owner is dying or removed.
    void applyActive(bool active, bool fromCopy);

    // Control callbacks; only the event's control counts.
    void onPress(sg::SGObject* sender);
    void onRelease(sg::SGObject* sender);
    // A contact of the owner with a character or unit matching "Affected asset" requests activation.
    void onContact(KXPObjectAsset* owner, KXPObjectAsset* other);

    int operation() const { return m_operation; }
    float timer() const { return m_timer; }
    bool isActivateRequested() const { return m_activateRequested; }
    bool isDeactivateRequested() const { return m_deactivateRequested; }
    sg::SGPoint velocity() const { return m_velocity; }
    float angularVelocity() const { return m_angularVelocity; }
    KXPAnimationObject* moveAnimation() const { return m_moveAnimation; }

private:
    std::shared_ptr<KXModelComponentMove> moveModel() const;
    void computeVelocity(bool fromCopy);
    void popOverlay();

    int m_operation = 0;
    KXPAnimationObject* m_moveAnimation = nullptr;
    float m_timer = 0.0f;
    bool m_activateRequested = false;
    bool m_deactivateOthersRequested = false;
    bool m_deactivateRequested = false;
    sg::SGPoint m_velocity;
    float m_angularVelocity = 0.0f;
    KXSound* m_sound = nullptr;
    KXComponentControlEvent m_event;
    // What display state 4 was pushed with, popped alike.
    KXPAnimationObject* m_pushedNode = nullptr;
    std::shared_ptr<KXModelPolygon> m_pushedShape;
    bool m_pushed = false;
};
