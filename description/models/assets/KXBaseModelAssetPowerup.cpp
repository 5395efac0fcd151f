/*
 * Gives a powerup asset its attributes and turns its gameplay values into the units the running
 * game uses. A static table creates the attributes for a new asset and finds them again for a
 * copy. Looks, sounds, rewards and effects are read through getters, while the gameplay values
 * flow in one pass into an override target, which is told to save its state first. Small local
 * helpers supply zero or false wherever a copy has no attribute.
 */
#include "description/models/assets/KXBaseModelAssetPowerup.h"

#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXNumericCast.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/assets/KXGameplayOverrideTarget.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSpriteContainer.h"

using Powerup = KXBaseModelAssetPowerup;

namespace {

// Lives at namespace scope because kxReferenceOr hands back a reference to its fallback, which
// therefore has to outlive the call.
const sg::SGPoint kZeroPoint;

// Returns a copy, so callers can keep the point without depending on the attribute.
sg::SGPoint pointOrZero(const KXAttributePoint* attribute)
{
    return kxReferenceOr(attribute, kZeroPoint);
}

float floatOf(const KXAttributeFloat* attribute)
{
    return kxValueOr(attribute, 0.0f);
}

bool flagOf(const KXAttributeBool* attribute)
{
    return kxValueOr(attribute, false);
}

} // namespace

const KXAttributeTable<Powerup>& KXBaseModelAssetPowerup::attributeTable()
{
    // "Ground Threshold" is the one entry that may be empty, and it starts that way, so a new
    // powerup leaves the current threshold alone until a value is entered. The other gameplay
    // entries have no such state and are always written when the overrides are applied.
    static const KXAttributeTable<Powerup> table = {
        kxAttribute(&Powerup::m_idleAnimation, "Idle Animation"),
        kxAttribute(&Powerup::m_powerupType, "Powerup Type"),
        kxAttribute(&Powerup::m_startAnimation, "Start Animation"),
        kxAttribute(&Powerup::m_animationPlacement, "Animation Placement"),
        kxAttribute(&Powerup::m_animationBehaviour, "Animation Behaviour"),
        kxAttribute(&Powerup::m_idleSound, "Idle Sound"),
        kxAttribute(&Powerup::m_startSound, "Start Sound"),
        kxAttribute(&Powerup::m_endSound, "End Sound"),
        kxAttribute(&Powerup::m_rewardCoins, "Reward Coins"),
        kxAttribute(&Powerup::m_showCoinReward, "Show coin reward"),
        kxAttribute(&Powerup::m_rewardPoints, "Reward Points"),
        kxAttribute(&Powerup::m_showPointsReward, "Show points reward"),
        kxAttribute(&Powerup::m_duration, "Duration"),
        kxAttribute(&Powerup::m_appearanceChance, "Appearance Chance"),
        kxAttribute(&Powerup::m_cameraShake, "Camera Shake"),
        kxAttribute(&Powerup::m_cameraFlash, "Camera Flash"),
        kxAttribute(&Powerup::m_maxSpeed, "Max Speed"),
        kxAttribute(&Powerup::m_gravity, "Gravity"),
        kxAttribute(&Powerup::m_jumpForce, "Jump Force"),
        kxAttribute(&Powerup::m_jumpCounter, "Jump Counter"),
        kxAttribute(&Powerup::m_jumpTimeout, "Jump Timeout"),
        kxAttribute(&Powerup::m_groundThreshold, "Ground Threshold").emptiable().empty(true),
        kxAttribute(&Powerup::m_jumpFromGround, "Jump From Ground"),
        kxAttribute(&Powerup::m_rightLeanForce, "Right Lean Force"),
        kxAttribute(&Powerup::m_leftLeanForce, "Left Lean Force"),
        kxAttribute(&Powerup::m_gameSpeedMin, "Game Speed Min"),
        kxAttribute(&Powerup::m_gameSpeedMax, "Game Speed Max"),
        kxAttribute(&Powerup::m_speedIncrease, "Speed Increase"),
        kxAttribute(&Powerup::m_friction, "Friction"),
        kxAttribute(&Powerup::m_timeWarp, "Time Warp"),
        kxAttribute(&Powerup::m_velocityDrag, "Velocity Drag"),
        kxAttribute(&Powerup::m_rotationDrag, "Rotation Drag"),
        kxAttribute(&Powerup::m_bounceForce, "Bounce Force"),
        kxAttribute(&Powerup::m_bounce, "Bounce"),
        kxAttribute(&Powerup::m_scoreMultiplier, "Score Multiplier"),
        kxAttribute(&Powerup::m_airDrag, "Air Drag"),
        kxAttribute(&Powerup::m_platformFriction, "Platform Friction"),
        kxAttribute(&Powerup::m_gameDirection, "Game Direction"),
        kxAttribute(&Powerup::m_fixedRotation, "Fixed Rotation"),
    };
    return table;
}

KXBaseModelAssetPowerup::KXBaseModelAssetPowerup(const std::string& name)
    : KXModelAsset(name)
{
    attributeTable().create(*this);
}

KXBaseModelAssetPowerup::KXBaseModelAssetPowerup(const KXBaseModelAssetPowerup& source)
    : KXModelAsset(source)
{
    // Finds this copy's own attributes by name once the base class has copied; the pointers are
    // null until then.
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelAssetPowerup::mainAnimation() const
{
    // Null-tested by hand because it wants the attribute's sprite container, not the animation
    // that kxModelOf would return.
    return m_idleAnimation != nullptr ? m_idleAnimation->spriteContainer() : nullptr;
}

std::shared_ptr<KXModelAnimation> Powerup::idleAnimation() const { return kxModelOf(m_idleAnimation); }
std::shared_ptr<KXModelAnimation> Powerup::startAnimation() const { return kxModelOf(m_startAnimation); }
std::shared_ptr<KXModelSound> Powerup::idleSound() const { return kxModelOf(m_idleSound); }
std::shared_ptr<KXModelSound> Powerup::startSound() const { return kxModelOf(m_startSound); }
std::shared_ptr<KXModelSound> Powerup::endSound() const { return kxModelOf(m_endSound); }
const std::string& Powerup::powerupType() const { return kxTextOf(m_powerupType); }
const std::string& Powerup::animationPlacement() const { return kxTextOf(m_animationPlacement); }
const std::string& Powerup::animationBehaviour() const { return kxTextOf(m_animationBehaviour); }
// The attribute stores a float, so the fraction is dropped: 2.9 coins become 2 and -2.9 become -2.
// Negative amounts pass through, unlike a character's charged price.
int Powerup::rewardCoins() const { return kxSaturatingCast<int>(floatOf(m_rewardCoins)); }
int Powerup::rewardPoints() const { return kxSaturatingCast<int>(floatOf(m_rewardPoints)); }
int Powerup::appearanceChance() const { return kxSaturatingCast<int>(floatOf(m_appearanceChance)); }
bool Powerup::showCoinReward() const { return flagOf(m_showCoinReward); }
bool Powerup::showPointsReward() const { return flagOf(m_showPointsReward); }
float Powerup::duration() const { return floatOf(m_duration); }
float Powerup::cameraShake() const { return floatOf(m_cameraShake); }
float Powerup::cameraFlash() const { return floatOf(m_cameraFlash); }

// Apart from the ground threshold, each setting is written even when its attribute is missing, and
// then receives the value converted from zero or false rather than keeping the current one. The
// divisors translate the asset's numbers into the target's scale, so changing one alters the
// effect of existing assets.
void KXBaseModelAssetPowerup::applyGameplaySettings(KXGameplayOverrideTarget& settings) const
{
    // Has to precede the first setter; any later and the saved state would already contain
    // overrides.
    settings.save();
    const sg::SGPoint maxSpeed = pointOrZero(m_maxSpeed);
    // Both axes are scaled alike: a "Max Speed" of (300, 150) gives a move speed of (100, 50).
    settings.setMoveSpeed(sg::SGPoint(maxSpeed.x / 3.0f, maxSpeed.y / 3.0f));
    settings.setGravity(pointOrZero(m_gravity));
    const sg::SGPoint jumpForce = pointOrZero(m_jumpForce);
    // Divided by 4 here, whereas the bounce force below is divided by 2, so equal numbers in the
    // two attributes do not give equal forces.
    settings.setUpForce(sg::SGPoint(jumpForce.x / 4.0f, jumpForce.y / 4.0f));
    settings.setUpForceCounter(floatOf(m_jumpCounter));
    settings.setUpForceDuration(floatOf(m_jumpTimeout));
    // Skips a missing attribute as well as an empty one. Emptiness counts only when the attribute
    // is allowed to be empty; otherwise its value is written, even if that value is 0.
    if (m_groundThreshold != nullptr && !(m_groundThreshold->mayBeEmpty() && m_groundThreshold->isEmpty())) {
        settings.setGroundThreshold(m_groundThreshold->value());
    }
    settings.setUpForceFromGround(flagOf(m_jumpFromGround));
    // Percentages become fractions: a lean force of 50 gives 0.5. Friction and bounce use the same
    // scale.
    settings.setRightLeanForce(floatOf(m_rightLeanForce) / 100.0f);
    settings.setLeftLeanForce(floatOf(m_leftLeanForce) / 100.0f);
    // The three speed settings share the divisor 25, which keeps them comparable: a minimum of 25
    // gives 1, a maximum of 50 gives 2 and an increase of 5 gives 0.2.
    settings.setGameSpeedMin(floatOf(m_gameSpeedMin) / 25.0f);
    settings.setGameSpeedMax(floatOf(m_gameSpeedMax) / 25.0f);
    settings.setGameSpeedIncrease(floatOf(m_speedIncrease) / 25.0f);
    settings.setFriction(floatOf(m_friction) / 100.0f);
    // A "Time Warp" of 50 gives a scale of 1, 25 gives 0.5 and 100 gives 2; a missing attribute
    // gives 0.
    settings.setSimulationTimeScale(floatOf(m_timeWarp) / 50.0f);
    settings.setVelocityScale(floatOf(m_velocityDrag));
    settings.setRotationScale(floatOf(m_rotationDrag));
    const sg::SGPoint bounceForce = pointOrZero(m_bounceForce);
    settings.setBounceForce(sg::SGPoint(bounceForce.x / 2.0f, bounceForce.y / 2.0f));
    settings.setRestitution(floatOf(m_bounce) / 100.0f);
    settings.setScoreMultiplier(floatOf(m_scoreMultiplier));
    const sg::SGPoint airDrag = pointOrZero(m_airDrag);
    // Drag is inverted into the share that remains, per axis: 25 gives 0.75, 0 gives 1 and 100
    // gives 0. A missing attribute therefore yields 1 on both axes, not 0.
    settings.setCharacterFriction(sg::SGPoint(1.0f - airDrag.x / 100.0f, 1.0f - airDrag.y / 100.0f));
    // Uses its own divisor, unlike the general friction above: 20 gives 0.5 here but 0.2 there.
    settings.setPlatformFriction(floatOf(m_platformFriction) / 40.0f);
    settings.setGameplayAngleDirection(floatOf(m_gameDirection));
    settings.setFixedRotation(flagOf(m_fixedRotation));
}
