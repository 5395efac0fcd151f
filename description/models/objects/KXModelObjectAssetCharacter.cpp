/*
 * Lets a placed character answer for its animations, sounds and effect values by forwarding each
 * question to its character asset. Every getter goes through one typed lookup, which checks the
 * asset's class on each call, so a changed asset takes effect at once. When the lookup finds
 * nothing, the getter returns a neutral value, which callers cannot tell apart from an asset that
 * really holds empty, 0 or false.
 */
#include "description/models/objects/KXModelObjectAssetCharacter.h"

#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"

std::shared_ptr<KXModelAssetCharacter> KXModelObjectAssetCharacter::assetCharacter() const
{
    const std::shared_ptr<KXModelAsset> model = asset();
    // The ids must be equal, so an asset of a class derived from the character asset would be
    // refused as well. This test is what permits the unchecked static cast below; loosening it
    // would need a checked cast instead.
    if (!model || model->typeId() != KXModelAssetCharacter::staticType()) {
        return nullptr;
    }
    return std::static_pointer_cast<KXModelAssetCharacter>(model);
}

std::shared_ptr<KXModelAnimation> KXModelObjectAssetCharacter::defaultAnimation() const
{
    // The local pointer shares ownership and keeps the asset alive during the forwarded call. It
    // also hides the asset() method inside this body, as in the getters below.
    const auto asset = assetCharacter();
    return asset ? asset->defaultAnimation() : nullptr;
}

std::shared_ptr<KXModelAnimation> KXModelObjectAssetCharacter::shootingAnimation() const
{
    const auto asset = assetCharacter();
    return asset ? asset->shootingAnimation() : nullptr;
}

std::shared_ptr<KXModelAnimation> KXModelObjectAssetCharacter::bulletAnimation() const
{
    const auto asset = assetCharacter();
    return asset ? asset->bulletAnimation() : nullptr;
}

std::shared_ptr<KXModelAnimation> KXModelObjectAssetCharacter::jumpAnimation() const
{
    const auto asset = assetCharacter();
    return asset ? asset->jumpAnimation() : nullptr;
}

std::shared_ptr<KXModelAnimation> KXModelObjectAssetCharacter::defeatedAnimation() const
{
    const auto asset = assetCharacter();
    return asset ? asset->defeatedAnimation() : nullptr;
}

std::shared_ptr<KXModelAnimation> KXModelObjectAssetCharacter::moveAnimation() const
{
    const auto asset = assetCharacter();
    return asset ? asset->moveAnimation() : nullptr;
}

float KXModelObjectAssetCharacter::cameraShake() const
{
    const auto asset = assetCharacter();
    // A fallback of 0 is also a valid setting, so test assetCharacter() where the difference
    // matters.
    return asset ? asset->cameraShake() : 0.0f;
}

float KXModelObjectAssetCharacter::cameraFlash() const
{
    const auto asset = assetCharacter();
    return asset ? asset->cameraFlash() : 0.0f;
}

float KXModelObjectAssetCharacter::fallAttribute() const
{
    const auto asset = assetCharacter();
    return asset ? asset->fallAttribute() : 0.0f;
}

std::shared_ptr<KXModelSound> KXModelObjectAssetCharacter::groundCollisionSound() const
{
    const auto asset = assetCharacter();
    // The asset's getter has a shorter name than this one, groundCollision() without "Sound".
    return asset ? asset->groundCollision() : nullptr;
}

std::shared_ptr<KXModelSound> KXModelObjectAssetCharacter::jumpSound() const
{
    const auto asset = assetCharacter();
    return asset ? asset->jumpSound() : nullptr;
}

std::shared_ptr<KXModelSound> KXModelObjectAssetCharacter::shootSound() const
{
    const auto asset = assetCharacter();
    return asset ? asset->shootSound() : nullptr;
}

std::shared_ptr<KXModelSound> KXModelObjectAssetCharacter::defeatedSound() const
{
    const auto asset = assetCharacter();
    return asset ? asset->defeatedSound() : nullptr;
}

bool KXModelObjectAssetCharacter::castShadow() const
{
    const auto asset = assetCharacter();
    // An object without a character asset reports no shadow, whatever default the asset class has.
    return asset ? asset->castShadow() : false;
}

bool KXModelObjectAssetCharacter::autoTilt() const
{
    const auto asset = assetCharacter();
    return asset ? asset->autoTilt() : false;
}
