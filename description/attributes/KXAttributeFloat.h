#pragma once

#include "description/attributes/KXBaseAttributeFundamental.h"

// Fundamental attribute holding a float (range -FLT_MAX to FLT_MAX; read from any number).
class KXAttributeFloat : public KXBaseAttributeFundamental<float> {
    KX_ATTRIBUTE_CLASS(KXAttributeFloat)

public:
    KXAttributeFloat(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXBaseAttributeFundamental<float>(name, owner, flags)
    {
    }
    KXAttributeFloat(const std::string& name, KXAttributeOwner* owner, const KXAttributeFloat& source)
        : KXBaseAttributeFundamental<float>(name, owner, source)
    {
    }
};
