#pragma once

#include <memory>
#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"

class KXModelAnimation;
class KXModelAssetPowerup;
class KXModelSound;

// A placed powerup. The forwarding getters read the powerup asset (exactly KXModelAssetPowerup);
// without one they answer empty, 0 and false.
class KXModelObjectAssetPowerup : public KXModelObjectAsset {
    KX_MODEL_LEAF(KXModelObjectAssetPowerup, KXModelObjectAsset, KXModelObjectAsset, "")

public:
    // The asset when its exact class is KXModelAssetPowerup, else empty.
    std::shared_ptr<KXModelAssetPowerup> assetPowerup() const;

    // The powerup asset's "Idle Sound".
    std::shared_ptr<KXModelSound> idleSound() const override;
    std::shared_ptr<KXModelAnimation> idleAnimation() const;
    std::shared_ptr<KXModelAnimation> startAnimation() const;
    std::shared_ptr<KXModelSound> startSound() const;
    std::shared_ptr<KXModelSound> endSound() const;
    int rewardPoints() const;
    int rewardCoins() const;
    bool showCoinReward() const;
    bool showPointsReward() const;
    int appearanceChance() const;
    std::string powerupType() const;
    float cameraShake() const;
    float cameraFlash() const;
    float duration() const;
    std::string animationPlacement() const;
    std::string animationBehaviour() const;
};
