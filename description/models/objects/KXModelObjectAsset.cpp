/*
 * Links a placed object to a designer asset and answers image and outline questions by asking that
 * asset. The lookups go through one accessor at each call, so a newly set asset shows at once and
 * nothing is cached here. Without an asset they give an empty pointer or false.
 */
#include "description/models/objects/KXModelObjectAsset.h"

#include "description/attributes/KXAttributeAsset.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/assets/KXModelAsset.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/shapes/KXModelPolygon.h"

const KXAttributeTable<KXModelObjectAsset>& KXModelObjectAsset::attributeTable()
{
    static const KXAttributeTable<KXModelObjectAsset> table = {
        kxAttribute(&KXModelObjectAsset::m_asset, "Asset"),
    };
    return table;
}

KXModelObjectAsset::KXModelObjectAsset(const std::string& name)
    : KXModelObject(name)
{
    attributeTable().create(*this);
}

KXModelObjectAsset::KXModelObjectAsset(const KXModelObjectAsset& source)
    : KXModelObject(source)
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelSpriteContainer> KXModelObjectAsset::mainAnimation() const
{
    const std::shared_ptr<KXModelAsset> model = asset();
    return model ? model->mainAnimation() : nullptr;
}

std::shared_ptr<KXModelPolygon> KXModelObjectAsset::collisionShape() const
{
    const std::shared_ptr<KXModelAsset> model = asset();
    return model ? model->collisionShape() : nullptr;
}

std::shared_ptr<KXModelSound> KXModelObjectAsset::idleSound() const
{
    // A default for subclasses to override; the asset is not asked for a sound.
    return nullptr;
}

std::shared_ptr<KXModelAsset> KXModelObjectAsset::asset() const
{
    return kxModelOf(m_asset);
}

void KXModelObjectAsset::setAsset(const std::shared_ptr<KXModelAsset>& asset)
{
    // Without a bound attribute the request is dropped silently.
    if (m_asset != nullptr) {
        m_asset->setValue(asset, false);
    }
}

bool KXModelObjectAsset::hasValidCollisionShape() const
{
    const std::shared_ptr<KXModelAsset> model = asset();
    if (!model) {
        return false;
    }
    // Validity depends on size, so the object's own scale is passed on, x and y separately; the
    // same asset can be valid in one object and invalid in another.
    const sg::SGPoint atStart = scale(0, 0.0f);
    return model->hasValidCollisionShape(atStart.x, atStart.y);
}
