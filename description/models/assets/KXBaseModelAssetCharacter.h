#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/assets/KXModelAsset.h"

class KXAttributeAnimation;
class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeSound;
class KXAttributeString;
class KXAttributeStringList;
class KXModelAnimation;
class KXModelSound;

// Attributes of a character asset: a playable character's animations and sounds, shadow and tilt,
// the camera effects and delay of its death, its death fall, and how the player unlocks it.
class KXBaseModelAssetCharacter : public KXModelAsset {
public:
    explicit KXBaseModelAssetCharacter(const std::string& name);
    KXBaseModelAssetCharacter(const KXBaseModelAssetCharacter& source);

    // The sprite container that "Default Animation" shows; empty when unset.
    std::shared_ptr<KXModelSpriteContainer> mainAnimation() const override;

    // Each getter answers the attribute's default when a copy left its member empty.
    std::shared_ptr<KXModelAnimation> defaultAnimation() const;
    std::shared_ptr<KXModelAnimation> shootingAnimation() const;
    std::shared_ptr<KXModelAnimation> bulletAnimation() const;
    std::shared_ptr<KXModelAnimation> jumpAnimation() const;
    std::shared_ptr<KXModelAnimation> moveAnimation() const;
    std::shared_ptr<KXModelAnimation> defeatedAnimation() const;
    std::shared_ptr<KXModelSound> jumpSound() const;
    std::shared_ptr<KXModelSound> shootSound() const;
    std::shared_ptr<KXModelSound> defeatedSound() const;
    std::shared_ptr<KXModelSound> groundCollision() const;
    bool castShadow() const;
    bool autoTilt() const;
    float gameOverDelay() const;
    float cameraShake() const;
    float cameraFlash() const;
    float fallAttribute() const;
    const std::string& purchaseMethod() const;
    const std::string& adNetwork() const;
    const std::string& webLink() const;
    float price() const;
    // The coins an in-game purchase takes and the number shown for it: "Price" cut toward zero,
    // saturating, and never below 0, so a negative price costs nothing and never credits coins.
    int chargedPrice() const;

protected:
    KXAttributeAnimation* m_defaultAnimation = nullptr;
    KXAttributeAnimation* m_shootingAnimation = nullptr;
    KXAttributeAnimation* m_bulletAnimation = nullptr;
    KXAttributeAnimation* m_jumpAnimation = nullptr;
    KXAttributeAnimation* m_moveAnimation = nullptr;
    KXAttributeAnimation* m_defeatedAnimation = nullptr;
    KXAttributeSound* m_jumpSound = nullptr;
    KXAttributeSound* m_shootSound = nullptr;
    KXAttributeSound* m_defeatedSound = nullptr;
    KXAttributeSound* m_groundCollision = nullptr;
    KXAttributeBool* m_castShadow = nullptr;
    KXAttributeBool* m_autoTilt = nullptr;
    KXAttributeFloat* m_gameOverDelay = nullptr;
    KXAttributeFloat* m_cameraShake = nullptr;
    KXAttributeFloat* m_cameraFlash = nullptr;
    KXAttributeFloat* m_fallAttribute = nullptr;
    KXAttributeStringList* m_purchaseMethod = nullptr;
    KXAttributeStringList* m_adNetwork = nullptr;
    KXAttributeString* m_webLink = nullptr;
    KXAttributeFloat* m_price = nullptr;

private:
    static const KXAttributeTable<KXBaseModelAssetCharacter>& attributeTable();
};
