#pragma once

#include <cstdint>
#include <typeinfo>

// Class type identity: one 64-bit value per class, the djb2-xor hash of the class's run-time type
// name (for a namespace-level class the name's length followed by the name, e.g. "13KXModelSprite").
// Class tests compare these values; they are never stored or sent anywhere.
using KXTypeId = std::uint64_t;

// The djb2-xor hash: h = 5381, then h = (h * 33) ^ c for every byte, wrapping at 64 bits.
inline KXTypeId kxTypeIdentityOfName(const char* name)
{
    KXTypeId h = 5381;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
        h = (h * 33) ^ static_cast<KXTypeId>(*p);
    }
    return h;
}

// Declares `static KXTypeId staticType()` in a class: computed on the first call (the function-level
// static `type` is initialised once, safely from any thread) and returned unchanged afterwards.
#define KX_DECLARE_STATIC_TYPE(Class)                                              \
    static KXTypeId staticType()                                                   \
    {                                                                              \
        static const KXTypeId type = kxTypeIdentityOfName(typeid(Class).name());   \
        return type;                                                               \
    }
