/*
 * Gives an obstacle asset its idle and defeated looks and its sounds, and lets code set the idle
 * look directly. A static table creates the attributes of a new asset and finds them again in a
 * copy, and the getters read through the resulting pointers. The sprite container setter also
 * keeps the collision shape in step with the image shown.
 */
#include "description/models/assets/KXBaseModelAssetObstacle.h"

#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSpriteContainer.h"

using Obstacle = KXBaseModelAssetObstacle;

namespace {

// The outline given to an obstacle made without an image.
const sg::SGSize kBareSize(10.0f, 10.0f);

} // namespace

const KXAttributeTable<Obstacle>& KXBaseModelAssetObstacle::attributeTable()
{
    static const KXAttributeTable<Obstacle> table = {
        kxAttribute(&Obstacle::m_idleAnimation, "Idle Animation"),
        kxAttribute(&Obstacle::m_defeatedAnimation, "Defeated Animation"),
        kxAttribute(&Obstacle::m_idleSound, "Idle Sound"),
        kxAttribute(&Obstacle::m_deathSound, "Death Sound"),
        kxAttribute(&Obstacle::m_wakeUpSound, "WakeUp Sound"),
    };
    return table;
}

KXBaseModelAssetObstacle::KXBaseModelAssetObstacle(const std::string& name)
    : KXModelAsset(name)
{
    attributeTable().create(*this);
}

KXBaseModelAssetObstacle::KXBaseModelAssetObstacle(const KXBaseModelAssetObstacle& source)
    : KXModelAsset(source)
{
    // Must follow the base copy, because it searches this asset's own attributes by name; a member
    // that finds no match stays null.
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelSpriteContainer> KXBaseModelAssetObstacle::mainAnimation() const
{
    return m_idleAnimation != nullptr ? m_idleAnimation->spriteContainer() : nullptr;
}

std::shared_ptr<KXModelAnimation> Obstacle::idleAnimation() const { return kxModelOf(m_idleAnimation); }
std::shared_ptr<KXModelAnimation> Obstacle::defeatedAnimation() const { return kxModelOf(m_defeatedAnimation); }
std::shared_ptr<KXModelSound> Obstacle::idleSound() const { return kxModelOf(m_idleSound); }
std::shared_ptr<KXModelSound> Obstacle::deathSound() const { return kxModelOf(m_deathSound); }
std::shared_ptr<KXModelSound> Obstacle::wakeUpSound() const { return kxModelOf(m_wakeUpSound); }

void KXBaseModelAssetObstacle::setIdleAnimation(const std::shared_ptr<KXModelAnimation>& animation)
{
    if (m_idleAnimation != nullptr) {
        m_idleAnimation->setValue(animation, false);
    }
}

void KXBaseModelAssetObstacle::setIdleSpriteContainer(const std::shared_ptr<KXModelSpriteContainer>& container)
{
    // Only the outline changes on this path: the idle animation keeps whatever it showed before.
    if (!container) {
        setCollisionRectangle(kBareSize, sg::SGPoint());
        return;
    }
    // Without the attribute nothing can show the container, so the collision shape is left as it
    // was too.
    if (m_idleAnimation == nullptr) {
        return;
    }
    m_idleAnimation->setSpriteContainer(container);
    // Runs after the container is set, since it measures what the attribute now answers, the same
    // container mainAnimation() returns.
    fitCollisionShapeTo(m_idleAnimation->spriteContainer());
}
