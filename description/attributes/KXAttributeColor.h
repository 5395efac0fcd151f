/*
 * Makes the colour base available as a concrete class; it adds no fields or overrides, so a change
 * to colour handling belongs in KXBaseAttributeColor.
 */
#pragma once

#include "description/attributes/KXBaseAttributeColor.h"

// The registered colour attribute.
class KXAttributeColor : public KXBaseAttributeColor {
    KX_ATTRIBUTE_CLASS(KXAttributeColor)

public:
    KXAttributeColor(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXBaseAttributeColor(name, owner, flags)
    {
    }
    KXAttributeColor(const std::string& name, KXAttributeOwner* owner, const KXAttributeColor& source)
        : KXBaseAttributeColor(name, owner, source)
    {
    }
};
