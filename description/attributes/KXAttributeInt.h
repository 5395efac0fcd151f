#pragma once

#include "description/attributes/KXBaseAttributeFundamental.h"

// Fundamental attribute holding a signed 32-bit integer (read from integers within that range only).
class KXAttributeInt : public KXBaseAttributeFundamental<std::int32_t> {
    KX_ATTRIBUTE_CLASS(KXAttributeInt)

public:
    KXAttributeInt(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXBaseAttributeFundamental<std::int32_t>(name, owner, flags)
    {
    }
    KXAttributeInt(const std::string& name, KXAttributeOwner* owner, const KXAttributeInt& source)
        : KXBaseAttributeFundamental<std::int32_t>(name, owner, source)
    {
    }
};
