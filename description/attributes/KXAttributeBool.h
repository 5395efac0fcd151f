/*
 * Binds the fundamental-attribute template to bool under its own class macro. Both constructors
 * only forward, and the copying one takes a new name and owner.
 */
#pragma once

#include "description/attributes/KXBaseAttributeFundamental.h"

// Fundamental attribute holding a boolean (read from booleans only).
class KXAttributeBool : public KXBaseAttributeFundamental<bool> {
    KX_ATTRIBUTE_CLASS(KXAttributeBool)

public:
    KXAttributeBool(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXBaseAttributeFundamental<bool>(name, owner, flags)
    {
    }
    KXAttributeBool(const std::string& name, KXAttributeOwner* owner, const KXAttributeBool& source)
        : KXBaseAttributeFundamental<bool>(name, owner, source)
    {
    }
};
