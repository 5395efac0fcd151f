#pragma once

#include "description/attributes/KXAttributeInt.h"

// Keyboard-key binding: an integer attribute with a class identity of its own.
class KXAttributeKey : public KXAttributeInt {
    KX_ATTRIBUTE_CLASS(KXAttributeKey)

public:
    KXAttributeKey(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXAttributeInt(name, owner, flags)
    {
    }
    KXAttributeKey(const std::string& name, KXAttributeOwner* owner, const KXAttributeKey& source)
        : KXAttributeInt(name, owner, source)
    {
    }
};
