#pragma once

#include <cstdint>
#include <memory>

#include "player/objects/KXComponent.h"

class KXModelComponentHealth;
class KXPAnimationObject;

// Hit points of an asset: takes damage with a cooldown that belongs to the victim, plays the
// taking-damage sound (channel 1) and animation (display overlay of priority 0) in the next update,
// and once the points are gone asks the owner to die after the death delay (the owner enters the
// dying state in its own update, never inside a world step). Damage is safe to take during a world
// step: it only changes fields. The cooldown runs on a monotonic clock, so it also runs out while the
// game is paused and never hangs on a change of the system time.
class KXComponentHealth : public KXComponent {
public:
    // Microseconds of a monotonic clock.
    using Clock = std::int64_t (*)();

    KXComponentHealth();
    // Releases the taking-damage animation.
    ~KXComponentHealth() override;

    // The base step, then the hit points from "Health" (at least 1).
    void setModel(const std::shared_ptr<KXModelComponent>& model) override;
    // The base step, then the taking-damage animation (hidden, at the owner's z order) when the
    // model has one with pieces.
    void setObject(KXPObjectAsset* owner) override;
    // Runs the death delay, or plays a pending hit's sound and animation.
    void update(float dt) override;
    // A dying owner drops the taking-damage overlay.
    void stateChanged() override;
    KXComponentHealth* asHealth() override { return this; }

    // Takes a hit of that many points unless the points are gone or the cooldown still runs; then
    // starts a cooldown of that many seconds (whole milliseconds, truncated). True when taken.
    bool damage(int amount, float cooldown);
    // Restarts the taking-damage animation and shows it as the owner's overlay of priority 0.
    void playHurtAnimation();
    // End of a cycle of the taking-damage animation: the overlay goes and the animation hides.
    void onHurtAnimationEnd();

    int hitPoints() const { return m_hitPoints; }
    bool isDying() const { return m_dying; }
    bool isHurtPending() const { return m_hurtPending; }
    float deathCountdown() const { return m_deathCountdown; }
    std::int64_t cooldownEnd() const { return m_cooldownEnd; }
    KXPAnimationObject* hurtAnimation() const { return m_hurtAnimation; }

    // The clock of every health component; null restores the engine clock.
    static void setClock(Clock clock);
    static std::int64_t now();

private:
    std::shared_ptr<KXModelComponentHealth> healthModel() const;

    KXPAnimationObject* m_hurtAnimation = nullptr;
    std::int32_t m_hitPoints = 0;
    bool m_dying = false;
    bool m_hurtPending = false;
    float m_deathCountdown = 0.0f;
    std::int64_t m_cooldownEnd = 0;
};
