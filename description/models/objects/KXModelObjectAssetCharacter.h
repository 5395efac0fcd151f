#pragma once

#include <memory>
#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"

class KXModelAnimation;
class KXModelAssetCharacter;
class KXModelSound;

// A placed playable character. The forwarding getters read the character asset (exactly
// KXModelAssetCharacter); without one they answer empty, 0 and false.
class KXModelObjectAssetCharacter : public KXModelObjectAsset {
    KX_MODEL_LEAF(KXModelObjectAssetCharacter, KXModelObjectAsset, KXModelObjectAsset, "")

public:
    // The asset when its exact class is KXModelAssetCharacter, else empty.
    std::shared_ptr<KXModelAssetCharacter> assetCharacter() const;

    std::shared_ptr<KXModelAnimation> defaultAnimation() const;
    std::shared_ptr<KXModelAnimation> shootingAnimation() const;
    std::shared_ptr<KXModelAnimation> bulletAnimation() const;
    std::shared_ptr<KXModelAnimation> jumpAnimation() const;
    std::shared_ptr<KXModelAnimation> defeatedAnimation() const;
    std::shared_ptr<KXModelAnimation> moveAnimation() const;
    float cameraShake() const;
    float cameraFlash() const;
    float fallAttribute() const;
    std::shared_ptr<KXModelSound> groundCollisionSound() const;
    std::shared_ptr<KXModelSound> jumpSound() const;
    std::shared_ptr<KXModelSound> shootSound() const;
    std::shared_ptr<KXModelSound> defeatedSound() const;
    bool castShadow() const;
    bool autoTilt() const;
};
