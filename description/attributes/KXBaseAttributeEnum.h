#pragma once

#include <cstdint>
#include <string>

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXMessagePackMap.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

// One value of a small settings enumeration, stored as a signed 32-bit integer under "enum" and not
// checked against the enumeration's range (each reader has its own fallback). Starts at 0.
// A leaf is one line per enumeration:
//     class KXAttributeFrameEdgeState : public KXBaseAttributeEnum<KXObjectFrameEdgeState> {
//         KX_ATTRIBUTE_CLASS(KXAttributeFrameEdgeState)
//     public:
//         (the (name, owner, flags) constructor and the (name, owner, source) copy constructor)
//     };
template <class E>
class KXBaseAttributeEnum : public KXAttribute {
public:
    KXBaseAttributeEnum(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXAttribute(name, owner, flags)
    {
    }
    KXBaseAttributeEnum(const std::string& name, KXAttributeOwner* owner, const KXBaseAttributeEnum& source)
        : KXAttribute(name, owner, source)
        , m_value(source.m_value)
    {
    }

    E value() const { return static_cast<E>(m_value); }
    std::int32_t rawValue() const { return m_value; }
    // Stores the value; notifies unless silent when it differs.
    void setValue(E value, bool silent)
    {
        const std::int32_t raw = static_cast<std::int32_t>(value);
        if (raw == m_value) {
            return;
        }
        m_value = raw;
        if (!silent) {
            valueChanged(KXAttributeChangeValue);
        }
    }

    void registerKeys() override
    {
        KXAttribute::registerKeys();
        KXMessagePackKeys::collectKey("enum");
    }
    void pack(KXMessagePackMap& map) override { map.put("enum", m_value); }
    // A sub-map without "enum" resets the value to 0; a wrong type leaves it unchanged.
    void unpack(const KXMessagePackMap& map) override
    {
        std::int32_t value = 0;
        map.get("enum", value);
        m_value = value;
    }
    // {"value": "%d"}.
    sg::SGDictionary* dictionary() const override
    {
        sg::SGDictionary* result = KXAttribute::dictionary();
        result->setObject(sg::SGString::createWithFormat("%d", m_value), "value");
        return result;
    }
    void initWithDictionary(sg::SGDictionary* dictionary) override
    {
        if (dictionary == nullptr) {
            return;
        }
        const sg::SGString* text = dictionary->valueForKey("value");
        if (text->length() != 0) {
            m_value = text->intValue();
        }
    }

private:
    std::int32_t m_value = 0;
};
