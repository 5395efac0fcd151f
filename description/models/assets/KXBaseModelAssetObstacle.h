#pragma once

#include <memory>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/assets/KXModelAsset.h"

class KXAttributeAnimation;
class KXAttributeSound;
class KXModelAnimation;
class KXModelSound;

// Attributes of an obstacle asset: the look and sounds of a unit (platform, enemy, decoration or a
// character's bullet, which the runtime builds in code through the two setters).
class KXBaseModelAssetObstacle : public KXModelAsset {
public:
    explicit KXBaseModelAssetObstacle(const std::string& name);
    KXBaseModelAssetObstacle(const KXBaseModelAssetObstacle& source);

    // The sprite container that "Idle Animation" shows; empty when unset.
    std::shared_ptr<KXModelSpriteContainer> mainAnimation() const override;

    // Empty when unset or when a copy left the member empty.
    std::shared_ptr<KXModelAnimation> idleAnimation() const;
    std::shared_ptr<KXModelAnimation> defeatedAnimation() const;
    std::shared_ptr<KXModelSound> idleSound() const;
    std::shared_ptr<KXModelSound> deathSound() const;
    std::shared_ptr<KXModelSound> wakeUpSound() const;

    // Links "Idle Animation" to the animation, notifying; nothing when it is already linked.
    void setIdleAnimation(const std::shared_ptr<KXModelAnimation>& animation);
    // With a container: "Idle Animation" shows it and the collision shape gets a rectangle of its
    // first frame. Without one: only a 10 x 10 rectangle centred on the origin.
    void setIdleSpriteContainer(const std::shared_ptr<KXModelSpriteContainer>& container);

protected:
    KXAttributeAnimation* m_idleAnimation = nullptr;
    KXAttributeAnimation* m_defeatedAnimation = nullptr;
    KXAttributeSound* m_idleSound = nullptr;
    KXAttributeSound* m_deathSound = nullptr;
    KXAttributeSound* m_wakeUpSound = nullptr;

private:
    static const KXAttributeTable<KXBaseModelAssetObstacle>& attributeTable();
};
