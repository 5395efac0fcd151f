/*
 * Keeps an asset's hit points and turns hits into effects one step later. damage() only records
 * what happened; update() then either counts down to the owner's death or plays the sound and
 * overlay of a pending hit. The overlay leaves through the animation's completion callback or when
 * the owner is dying. setModel must come before setObject, because the animation is taken from the
 * model.
 */
#include "player/objects/KXComponentHealth.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/sound/KXSound.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"
#include "engine/scheduling/SGTimeOfDay.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPObjectAsset.h"

namespace {

// Display-overlay priority of the taking-damage animation: above every other overlay.
constexpr int kHurtPriority = KXPDisplayPriorityHealth;
// Game-world sounds.
constexpr int kWorldChannel = 1;
// Objects in the dying state.
constexpr int kDyingState = 4;

// The engine clock (fixed steps in headless runs).
std::int64_t steadyMicroseconds()
{
    sg::SGTimeValue now{};
    sg::getTimeOfDay(&now);
    return now.seconds * 1000000 + now.microseconds;
}

KXComponentHealth::Clock g_clock = nullptr;

// The cooldown in microseconds: seconds times 1000 in single precision, truncated to whole
// milliseconds; NaN gives 0 and the value is held far inside the 64-bit range.
std::int64_t cooldownMicroseconds(float cooldown)
{
    // For example, 1.2345 s becomes 1234.5, is cut to 1234 ms and returned as 1234000. A negative
    // cooldown gives a negative result, so its end already lies in the past.
    const float milliseconds = cooldown * 1000.0f;
    if (std::isnan(milliseconds)) {
        return 0;
    }
    constexpr double kLimit = 1.0e12; // about 31 years
    // The clamp happens in double before the cast, since converting an infinite or too large value
    // to an integer is undefined.
    const double clamped = std::clamp(static_cast<double>(std::trunc(milliseconds)), -kLimit, kLimit);
    return static_cast<std::int64_t>(clamped) * 1000;
}

} // namespace

KXComponentHealth::KXComponentHealth() = default;

KXComponentHealth::~KXComponentHealth()
{
    if (m_hurtAnimation) {
        // The node may outlive the component as a child of the owner: it must not call back.
        m_hurtAnimation->completionCallback = nullptr;
        m_hurtAnimation->release();
        m_hurtAnimation = nullptr;
    }
}

std::shared_ptr<KXModelComponentHealth> KXComponentHealth::healthModel() const
{
    return std::dynamic_pointer_cast<KXModelComponentHealth>(model());
}

void KXComponentHealth::setModel(const std::shared_ptr<KXModelComponent>& model)
{
    KXComponent::setModel(model);
    const std::shared_ptr<KXModelComponentHealth> health = healthModel();
    // Without a health model there is 1 point. Zero or less is raised to 1, because damage()
    // refuses hits at 0 and the countdown to death could then never start.
    m_hitPoints = health ? health->health() : 1;
    if (m_hitPoints < 1) {
        m_hitPoints = 1;
    }
}

void KXComponentHealth::setObject(KXPObjectAsset* owner)
{
    KXComponent::setObject(owner);
    // A second call starts over: the old animation loses its callback to this component before its
    // reference is dropped.
    if (m_hurtAnimation) {
        m_hurtAnimation->completionCallback = nullptr;
        m_hurtAnimation->release();
        m_hurtAnimation = nullptr;
    }
    const std::shared_ptr<KXModelComponentHealth> health = healthModel();
    const std::shared_ptr<KXModelAnimation> animation = health ? health->takingDamageAnimation() : nullptr;
    if (!animation) {
        return;
    }
    auto* hurt = new KXPAnimationObject(animation, true);
    // An animation without pieces is dropped and m_hurtAnimation stays null, so hits then show no
    // overlay.
    if (hurt->childModelCount() < 1) {
        hurt->release();
        return;
    }
    if (owner) {
        hurt->setZOrder(owner->getZOrder());
    }
    hurt->completionCallback = [this]() { onHurtAnimationEnd(); };
    hurt->setVisible(false);
    m_hurtAnimation = hurt;
}

bool KXComponentHealth::damage(int amount, float cooldown)
{
    if (m_hitPoints <= 0) {
        return false;
    }
    // A hit at the very microsecond the cooldown ends is taken.
    if (now() < m_cooldownEnd) {
        return false;
    }
    // Computed in 64 bits so that no amount overflows. With 3 points left, a hit of 5 gives -2, is
    // held at 0 and starts the dying; a negative amount adds points, up to the 32-bit maximum.
    const std::int64_t left = static_cast<std::int64_t>(m_hitPoints) - amount;
    m_hitPoints = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<std::int32_t>::max()));
    m_cooldownEnd = now() + cooldownMicroseconds(cooldown);
    if (m_hitPoints > 0) {
        m_hurtPending = true;
    } else if (!m_dying) {
        m_dying = true;
        const std::shared_ptr<KXModelComponentHealth> health = healthModel();
        m_deathCountdown = health ? health->deathDelay() : 0.0f;
    }
    return true;
}

void KXComponentHealth::update(float dt)
{
    if (m_dying) {
        m_deathCountdown -= dt;
        // A death delay of 0 asks for death in the first update after the hit.
        if (m_deathCountdown <= 0.0f) {
            if (KXPObjectAsset* owner = object()) {
                owner->requestDeath();
            }
            // Stops the countdown so that death is asked for once; the points stay at 0, so
            // damage() refuses later hits and does not start it again.
            m_dying = false;
        }
        return;
    }
    if (!m_hurtPending) {
        return;
    }
    // Several hits taken before one update share one sound and one start of the animation.
    m_hurtPending = false;
    const std::shared_ptr<KXModelComponentHealth> health = healthModel();
    KXSound::playDetached(health ? health->takingDamageSound() : nullptr, kWorldChannel);
    playHurtAnimation();
}

void KXComponentHealth::playHurtAnimation()
{
    if (!m_hurtAnimation) {
        return;
    }
    m_hurtAnimation->restart();
    if (KXPObjectAsset* owner = object()) {
        // Popped first, so that a hit while the overlay shows restarts it instead of stacking it twice.
        owner->popDisplayState(kHurtPriority, m_hurtAnimation, nullptr);
        owner->pushDisplayState(kHurtPriority, m_hurtAnimation, nullptr);
    }
}

void KXComponentHealth::onHurtAnimationEnd()
{
    if (!m_hurtAnimation) {
        return;
    }
    if (KXPObjectAsset* owner = object()) {
        owner->popDisplayState(kHurtPriority, m_hurtAnimation, nullptr);
    }
    m_hurtAnimation->setVisible(false);
}

void KXComponentHealth::stateChanged()
{
    KXPObjectAsset* owner = object();
    if (!owner || owner->getState() != kDyingState || !m_hurtAnimation || m_hurtAnimation->childModelCount() < 1) {
        return;
    }
    owner->popDisplayState(kHurtPriority, m_hurtAnimation, nullptr);
    m_hurtAnimation->setVisible(false);
}

void KXComponentHealth::setClock(Clock clock)
{
    g_clock = clock;
}

std::int64_t KXComponentHealth::now()
{
    return g_clock ? g_clock() : steadyMicroseconds();
}
