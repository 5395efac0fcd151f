/*
 * Forwards both constructors to the shape base; the class has no members of its own to set or
 * copy.
 */
#include "description/attributes/KXAttributeShape.h"

#include "description/models/shapes/KXModelPolygon.h"

KXAttributeShape::KXAttributeShape(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXBaseAttributeShape(name, owner, flags)
{
}

KXAttributeShape::KXAttributeShape(const std::string& name, KXAttributeOwner* owner, const KXAttributeShape& source)
    : KXBaseAttributeShape(name, owner, source)
{
}
