#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/assets/KXModelAsset.h"

class KXAttributeAnimation;
class KXAttributeBool;
class KXAttributeFloat;
class KXAttributePoint;
class KXAttributeSound;
class KXAttributeStringList;
class KXGameplayOverrideTarget;
class KXModelAnimation;
class KXModelSound;

// Attributes of a powerup asset: its looks and sounds, rewards, effect ("Powerup Type"), duration,
// appearance chance, camera effects and, for "kPowerupGameplay", the gameplay values that replace
// the current ones while it is active. The gameplay values have no getters: only
// applyGameplaySettings reads them.
class KXBaseModelAssetPowerup : public KXModelAsset {
public:
    explicit KXBaseModelAssetPowerup(const std::string& name);
    KXBaseModelAssetPowerup(const KXBaseModelAssetPowerup& source);

    // The sprite container that "Idle Animation" shows; empty when unset.
    std::shared_ptr<KXModelSpriteContainer> mainAnimation() const override;

    // Each getter answers the attribute's default when a copy left its member empty.
    std::shared_ptr<KXModelAnimation> idleAnimation() const;
    std::shared_ptr<KXModelAnimation> startAnimation() const;
    std::shared_ptr<KXModelSound> idleSound() const;
    std::shared_ptr<KXModelSound> startSound() const;
    std::shared_ptr<KXModelSound> endSound() const;
    const std::string& powerupType() const;
    const std::string& animationPlacement() const;
    const std::string& animationBehaviour() const;
    // Cut toward zero, saturating at the int limits (NaN gives 0).
    int rewardCoins() const;
    int rewardPoints() const;
    int appearanceChance() const;
    bool showCoinReward() const;
    bool showPointsReward() const;
    float duration() const;
    float cameraShake() const;
    float cameraFlash() const;

    // Saves the target's values, then writes this asset's converted overrides into it, in table
    // order; an empty "Ground Threshold" leaves the current threshold.
    void applyGameplaySettings(KXGameplayOverrideTarget& settings) const;

protected:
    KXAttributeAnimation* m_idleAnimation = nullptr;
    KXAttributeStringList* m_powerupType = nullptr;
    KXAttributeAnimation* m_startAnimation = nullptr;
    KXAttributeStringList* m_animationPlacement = nullptr;
    KXAttributeStringList* m_animationBehaviour = nullptr;
    KXAttributeSound* m_idleSound = nullptr;
    KXAttributeSound* m_startSound = nullptr;
    KXAttributeSound* m_endSound = nullptr;
    KXAttributeFloat* m_rewardCoins = nullptr;
    KXAttributeBool* m_showCoinReward = nullptr;
    KXAttributeFloat* m_rewardPoints = nullptr;
    KXAttributeBool* m_showPointsReward = nullptr;
    KXAttributeFloat* m_duration = nullptr;
    KXAttributeFloat* m_appearanceChance = nullptr;
    KXAttributeFloat* m_cameraShake = nullptr;
    KXAttributeFloat* m_cameraFlash = nullptr;
    KXAttributePoint* m_maxSpeed = nullptr;
    KXAttributePoint* m_gravity = nullptr;
    KXAttributePoint* m_jumpForce = nullptr;
    KXAttributeFloat* m_jumpCounter = nullptr;
    KXAttributeFloat* m_jumpTimeout = nullptr;
    KXAttributeFloat* m_groundThreshold = nullptr;
    KXAttributeBool* m_jumpFromGround = nullptr;
    KXAttributeFloat* m_rightLeanForce = nullptr;
    KXAttributeFloat* m_leftLeanForce = nullptr;
    KXAttributeFloat* m_gameSpeedMin = nullptr;
    KXAttributeFloat* m_gameSpeedMax = nullptr;
    KXAttributeFloat* m_speedIncrease = nullptr;
    KXAttributeFloat* m_friction = nullptr;
    KXAttributeFloat* m_timeWarp = nullptr;
    KXAttributeFloat* m_velocityDrag = nullptr;
    KXAttributeFloat* m_rotationDrag = nullptr;
    KXAttributePoint* m_bounceForce = nullptr;
    KXAttributeFloat* m_bounce = nullptr;
    KXAttributeFloat* m_scoreMultiplier = nullptr;
    KXAttributePoint* m_airDrag = nullptr;
    KXAttributeFloat* m_platformFriction = nullptr;
    KXAttributeFloat* m_gameDirection = nullptr;
    KXAttributeBool* m_fixedRotation = nullptr;

private:
    static const KXAttributeTable<KXBaseModelAssetPowerup>& attributeTable();
};
