/*
 * Lets a placed powerup answer for its rewards, effects, sounds and animations by forwarding each
 * question to its powerup asset. One typed lookup serves all the getters and runs again on each
 * call, so no value is stored here and a replaced asset is seen at once. If the asset is unset or
 * of another class, the answers are empty, 0 or false.
 */
#include "description/models/objects/KXModelObjectAssetPowerup.h"

#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"

std::shared_ptr<KXModelAssetPowerup> KXModelObjectAssetPowerup::assetPowerup() const
{
    const std::shared_ptr<KXModelAsset> model = asset();
    // The null test must come first, as typeId() is called on the model. Only an exact match
    // passes, which makes the static cast below valid; a derived asset class gives an empty
    // result.
    if (!model || model->typeId() != KXModelAssetPowerup::staticType()) {
        return nullptr;
    }
    return std::static_pointer_cast<KXModelAssetPowerup>(model);
}

std::shared_ptr<KXModelSound> KXModelObjectAssetPowerup::idleSound() const
{
    const auto asset = assetPowerup();
    // The sound comes from the powerup asset, unlike the asset-object default, which has none.
    return asset ? asset->idleSound() : nullptr;
}

std::shared_ptr<KXModelAnimation> KXModelObjectAssetPowerup::idleAnimation() const
{
    const auto asset = assetPowerup();
    return asset ? asset->idleAnimation() : nullptr;
}

std::shared_ptr<KXModelAnimation> KXModelObjectAssetPowerup::startAnimation() const
{
    const auto asset = assetPowerup();
    return asset ? asset->startAnimation() : nullptr;
}

std::shared_ptr<KXModelSound> KXModelObjectAssetPowerup::startSound() const
{
    const auto asset = assetPowerup();
    return asset ? asset->startSound() : nullptr;
}

std::shared_ptr<KXModelSound> KXModelObjectAssetPowerup::endSound() const
{
    const auto asset = assetPowerup();
    return asset ? asset->endSound() : nullptr;
}

int KXModelObjectAssetPowerup::rewardPoints() const
{
    const auto asset = assetPowerup();
    // With no powerup asset the reward is 0, so adding it to a total changes nothing.
    return asset ? asset->rewardPoints() : 0;
}

int KXModelObjectAssetPowerup::rewardCoins() const
{
    const auto asset = assetPowerup();
    return asset ? asset->rewardCoins() : 0;
}

bool KXModelObjectAssetPowerup::showCoinReward() const
{
    const auto asset = assetPowerup();
    return asset ? asset->showCoinReward() : false;
}

bool KXModelObjectAssetPowerup::showPointsReward() const
{
    const auto asset = assetPowerup();
    return asset ? asset->showPointsReward() : false;
}

int KXModelObjectAssetPowerup::appearanceChance() const
{
    const auto asset = assetPowerup();
    // The value is passed on as the asset gives it, without clamping or scaling.
    return asset ? asset->appearanceChance() : 0;
}

std::string KXModelObjectAssetPowerup::powerupType() const
{
    const auto asset = assetPowerup();
    // Returned by value, because the fallback is a temporary and a reference to it would dangle
    // once the method ends.
    return asset ? asset->powerupType() : std::string();
}

float KXModelObjectAssetPowerup::cameraShake() const
{
    const auto asset = assetPowerup();
    return asset ? asset->cameraShake() : 0.0f;
}

float KXModelObjectAssetPowerup::cameraFlash() const
{
    const auto asset = assetPowerup();
    return asset ? asset->cameraFlash() : 0.0f;
}

float KXModelObjectAssetPowerup::duration() const
{
    const auto asset = assetPowerup();
    return asset ? asset->duration() : 0.0f;
}

std::string KXModelObjectAssetPowerup::animationPlacement() const
{
    const auto asset = assetPowerup();
    // Both branches yield a string of the caller's own, which stays valid after the asset is
    // replaced or released.
    return asset ? asset->animationPlacement() : std::string();
}

std::string KXModelObjectAssetPowerup::animationBehaviour() const
{
    const auto asset = assetPowerup();
    return asset ? asset->animationBehaviour() : std::string();
}
