#pragma once

#include "description/attributes/KXAttributeString.h"

// A choice attribute: one of a fixed set of literal texts, which the reading code knows; the set is not
// stored in the attribute.
class KXAttributeStringList : public KXAttributeString {
    KX_ATTRIBUTE_CLASS(KXAttributeStringList)

public:
    KXAttributeStringList(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXAttributeString(name, owner, flags)
    {
    }
    KXAttributeStringList(const std::string& name, KXAttributeOwner* owner, const KXAttributeStringList& source)
        : KXAttributeString(name, owner, source)
    {
    }
};
