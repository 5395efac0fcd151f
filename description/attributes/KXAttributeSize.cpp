/*
 * Holds a width and height with change detection and converts them to and from dictionary text.
 * Only setValue can notify the owner; loading through initWithDictionary is silent.
 */
#include "description/attributes/KXAttributeSize.h"

#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

KXAttributeSize::KXAttributeSize(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXAttributeValue<sg::SGSize>(name, owner, flags)
{
}

KXAttributeSize::KXAttributeSize(const std::string& name, KXAttributeOwner* owner, const KXAttributeSize& source)
    : KXAttributeValue<sg::SGSize>(name, owner, source)
{
}

void KXAttributeSize::setValue(const sg::SGSize& value, bool silent)
{
    // Leaving here for an equal size skips both the store and the notification.
    if (value.equals(m_value)) {
        return;
    }
    m_value = value;
    if (!silent) {
        valueChanged(KXAttributeChangeValue);
    }
}

void KXAttributeSize::initWithDictionary(sg::SGDictionary* dictionary)
{
    if (dictionary == nullptr) {
        return;
    }
    const sg::SGString* text = dictionary->valueForKey("value");
    // Without text there is nothing to parse, so the size set earlier survives.
    if (text->length() == 0) {
        return;
    }
    const sg::SGSize size = text->sizeValue();
    if (!size.equals(m_value)) {
        m_value = size;
    }
}

sg::SGDictionary* KXAttributeSize::dictionary() const
{
    sg::SGDictionary* result = KXAttribute::dictionary();
    // Rounding to two decimals means 12.346 by 8 is written as "{12.35,8.00}" and read back as
    // 12.35 by 8.
    result->setObject(sg::SGString::createWithFormat("{%.2f,%.2f}", static_cast<double>(m_value.width),
                                                     static_cast<double>(m_value.height)),
                      "value");
    return result;
}
