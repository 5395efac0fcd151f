#pragma once

#include "description/attributes/KXBaseAttributeFundamental.h"

// Fundamental attribute holding an unsigned 32-bit integer (read from positive integers below 2^32 only).
class KXAttributeUInt : public KXBaseAttributeFundamental<std::uint32_t> {
    KX_ATTRIBUTE_CLASS(KXAttributeUInt)

public:
    KXAttributeUInt(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXBaseAttributeFundamental<std::uint32_t>(name, owner, flags)
    {
    }
    KXAttributeUInt(const std::string& name, KXAttributeOwner* owner, const KXAttributeUInt& source)
        : KXBaseAttributeFundamental<std::uint32_t>(name, owner, source)
    {
    }
};
