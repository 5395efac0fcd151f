/*
 * Links an asset to the polygon that outlines its body and builds a rectangular outline on demand.
 * Each constructor runs the attribute table over the new object, and every later call reaches the
 * polygon through the member that this fills. A fit to a sprite container reads its size and
 * offset, then goes through the same rectangle call as explicit numbers.
 */
#include "description/models/assets/KXModelAsset.h"

#include "description/attributes/KXAttributeShape.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/store/KXModelController.h"

const KXAttributeTable<KXModelAsset>& KXModelAsset::attributeTable()
{
    static const KXAttributeTable<KXModelAsset> table = {
        kxAttribute(&KXModelAsset::m_collisionShape, "Collision Shape"),
    };
    return table;
}

KXModelAsset::KXModelAsset(const std::string& name)
    : KXModelCompound(name)
{
    attributeTable().create(*this);
}

KXModelAsset::KXModelAsset(const KXModelAsset& source)
    : KXModelCompound(source)
{
    attributeTable().rebind(*this);
}

std::shared_ptr<KXModelPolygon> KXModelAsset::collisionShape() const
{
    return kxModelOf(m_collisionShape);
}

bool KXModelAsset::hasValidCollisionShape(float scaleX, float scaleY) const
{
    const std::shared_ptr<KXModelPolygon> shape = collisionShape();
    // The emptiness test comes first, so isValidShape is asked only about a polygon that has
    // vertices.
    if (!shape || shape->isEmpty()) {
        return false;
    }
    return shape->isValidShape(scaleX, scaleY);
}

void KXModelAsset::fitCollisionShapeTo(const std::shared_ptr<KXModelSpriteContainer>& container)
{
    if (!container) {
        return;
    }
    setCollisionRectangle(container->sizeAt(0.0f), container->offset());
}

void KXModelAsset::setCollisionRectangle(const sg::SGSize& size, const sg::SGPoint& offset)
{
    if (m_collisionShape == nullptr) {
        return;
    }
    // An existing polygon is reused without being cleared, so two calls leave two rectangles in
    // it.
    std::shared_ptr<KXModelPolygon> shape = m_collisionShape->value();
    if (!shape) {
        shape = KXModelController::shared()->createModel<KXModelPolygon>();
        m_collisionShape->setValue(shape, false);
    }
    shape->addRectangle(size, offset, false);
}
