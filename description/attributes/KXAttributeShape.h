/*
 * Gives collision-shape references a concrete class over KXBaseAttributeShape, declaring only
 * constructors and the class macro; the behaviour is inherited.
 */
#pragma once

#include <string>

#include "description/attributes/KXBaseAttributeShape.h"

// The collision-shape reference of components, assets and objects.
class KXAttributeShape : public KXBaseAttributeShape {
    KX_ATTRIBUTE_CLASS(KXAttributeShape)

public:
    KXAttributeShape(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXAttributeShape(const std::string& name, KXAttributeOwner* owner, const KXAttributeShape& source);
};
