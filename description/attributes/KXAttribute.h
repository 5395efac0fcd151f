#pragma once

#include "description/attributes/KXBaseAttribute.h"

// The direct base of every concrete attribute class; answers as "KXAttribute".
class KXAttribute : public KXBaseAttribute {
    KX_ATTRIBUTE_CLASS(KXAttribute)

public:
    KXAttribute(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    KXAttribute(const std::string& name, KXAttributeOwner* owner, const KXAttribute& source);
};
