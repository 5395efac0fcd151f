#pragma once

#include <string>
#include <utility>

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXMessagePackMap.h"

// An attribute holding one plain value (rectangle, size, colour, point, string) stored under "value".
// The template itself answers as "KXAttribute"; its leaves add their class identity.
template <class T>
class KXAttributeValue : public KXAttribute {
public:
    KXAttributeValue(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXAttribute(name, owner, flags)
    {
    }
    KXAttributeValue(const std::string& name, KXAttributeOwner* owner, const KXAttributeValue& source)
        : KXAttribute(name, owner, source)
        , m_value(source.m_value)
    {
    }

    const T& value() const { return m_value; }
    // Stores the value directly (defaults set by the owner, reading); no notification.
    void storeValue(const T& value) { m_value = value; }

    void registerKeys() override
    {
        KXAttribute::registerKeys();
        KXMessagePackKeys::collectKey("value");
    }
    void pack(KXMessagePackMap& map) override { map.put("value", m_value); }
    // A wrong shape throws msgpack::type_error and leaves the value as it was.
    void unpack(const KXMessagePackMap& map) override { map.get("value", m_value); }

protected:
    T m_value = T();
};
