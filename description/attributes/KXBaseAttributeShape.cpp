/*
 * Leaves construction to the base attribute; the copying constructor then swaps the target for a
 * clone of the source's shape.
 */
#include "description/attributes/KXBaseAttributeShape.h"

#include <memory>

#include "description/models/shapes/KXModelPolygon.h"

KXBaseAttributeShape::KXBaseAttributeShape(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXBaseAttributeModel<KXModelPolygon>(name, owner, flags)
{
}

KXBaseAttributeShape::KXBaseAttributeShape(const std::string& name, KXAttributeOwner* owner,
                                           const KXBaseAttributeShape& source)
    : KXBaseAttributeModel<KXModelPolygon>(name, owner, source)
{
    // A source without a shape is skipped, so clone is not called through a null pointer.
    if (source.m_model) {
        replaceTarget(std::static_pointer_cast<KXModelPolygon>(source.m_model->clone(true, true)));
    }
}

KXBaseAttributeShape::~KXBaseAttributeShape() = default;
