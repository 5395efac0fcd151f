/*
 * Makes the point base available as a concrete class; it adds no fields or overrides, so both
 * constructors pass their arguments on unchanged.
 */
#pragma once

#include "description/attributes/KXBaseAttributePoint.h"

// The registered point attribute.
class KXAttributePoint : public KXBaseAttributePoint {
    KX_ATTRIBUTE_CLASS(KXAttributePoint)

public:
    KXAttributePoint(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXBaseAttributePoint(name, owner, flags)
    {
    }
    KXAttributePoint(const std::string& name, KXAttributeOwner* owner, const KXAttributePoint& source)
        : KXBaseAttributePoint(name, owner, source)
    {
    }
};
