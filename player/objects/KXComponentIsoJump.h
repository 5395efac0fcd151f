#pragma once

#include <memory>

#include "engine/math/SGPoint.h"
#include "player/objects/KXComponent.h"
#include "player/objects/KXComponentControlEvent.h"

namespace sg {
class SGObject;
}

class KXModelComponentIsoJump;
class KXPAnimationObject;
class KXSound;

// A pseudo-3D jump of its owner: the body stays put while the shown overlay (display state 2) and the
// nodes the owner carries are lifted and lowered on screen, with jump sounds, an optional ground
// animation and multi-jumps, started by a control. Control callbacks only set flags; the jump starts
// and ends in update, outside the world step. A death that comes while the world is locked moves the
// body only in the next update.
class KXComponentIsoJump : public KXComponent {
public:
    KXComponentIsoJump();
    // Drops the subscriptions (base), releases the animations and deletes the sounds.
    ~KXComponentIsoJump() override;

    void update(float dt) override;
    // Subscribes the control codes of "Event" and makes the sounds.
    void setModel(const std::shared_ptr<KXModelComponent>& model) override;
    // Builds the ground and jump animations.
    void setObject(KXPObjectAsset* owner) override;
    // A dying or removed owner ends the jump where it was shown.
    void stateChanged() override;

    // Control callbacks; only the event's control counts.
    void onPress(sg::SGObject* sender);
    void onRelease(sg::SGObject* sender);

    bool isJumping() const { return m_jumping; }
    bool isRising() const { return m_rising; }
    bool isButtonHeld() const { return m_buttonHeld; }
    bool isJumpRequested() const { return m_jumpRequested; }
    int jumpsDone() const { return m_jumpsDone; }
    float airTime() const { return m_airTime; }
    sg::SGPoint velocity() const { return m_velocity; }
    KXPAnimationObject* jumpAnimation() const { return m_jumpAnimation; }
    KXPAnimationObject* groundAnimation() const { return m_groundAnimation; }
    KXSound* jumpSound() const { return m_jumpSound; }
    KXSound* doubleJumpSound() const { return m_doubleJumpSound; }

private:
    std::shared_ptr<KXModelComponentIsoJump> jumpModel() const;
    bool hasJumpAnimation() const;
    void startJump();
    void endJump();
    // Moves the body by a lift kept from a death inside a world step.
    void applyPendingLift();
    void releaseAnimations();

    KXPAnimationObject* m_groundAnimation = nullptr;
    KXPAnimationObject* m_jumpAnimation = nullptr;
    bool m_jumping = false;
    bool m_buttonHeld = false;
    bool m_rising = false;
    float m_airTime = 0.0f;
    float m_sinceJump = 0.0f;
    bool m_jumpRequested = false;
    int m_jumpsDone = 0;
    sg::SGPoint m_velocity;
    KXSound* m_jumpSound = nullptr;
    KXSound* m_doubleJumpSound = nullptr;
    KXComponentControlEvent m_event;
    // Lift in points still to be given to the body (a death inside a world step).
    float m_pendingLift = 0.0f;
    bool m_liftPending = false;
};
