/*
 * Holds a rectangle with change detection and converts it to and from dictionary text. setValue
 * can report to the owner, while initWithDictionary stores silently; dictionary adds the text to
 * the entries the base supplies.
 */
#include "description/attributes/KXAttributeRect.h"

#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

KXAttributeRect::KXAttributeRect(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXAttributeValue<sg::SGRect>(name, owner, flags)
{
}

KXAttributeRect::KXAttributeRect(const std::string& name, KXAttributeOwner* owner, const KXAttributeRect& source)
    : KXAttributeValue<sg::SGRect>(name, owner, source)
{
}

void KXAttributeRect::setValue(const sg::SGRect& value, bool silent)
{
    // An equal rectangle returns before the notification, so setting the same value repeatedly
    // does not disturb the owner.
    if (value.equals(m_value)) {
        return;
    }
    m_value = value;
    if (!silent) {
        valueChanged(KXAttributeChangeValue);
    }
}

void KXAttributeRect::initWithDictionary(sg::SGDictionary* dictionary)
{
    if (dictionary == nullptr) {
        return;
    }
    const sg::SGString* text = dictionary->valueForKey("value");
    // Empty text counts as no value given and leaves the present rectangle in place.
    if (text->length() == 0) {
        return;
    }
    const sg::SGRect rect = text->rectValue();
    if (!rect.equals(m_value)) {
        m_value = rect;
    }
}

sg::SGDictionary* KXAttributeRect::dictionary() const
{
    sg::SGDictionary* result = KXAttribute::dictionary();
    // Two decimals are kept: origin (1, 2.256) with size 30 by 40 becomes
    // "{{1.00,2.26},{30.00,40.00}}".
    result->setObject(sg::SGString::createWithFormat("{{%.2f,%.2f},{%.2f,%.2f}}", static_cast<double>(m_value.origin.x),
                                                     static_cast<double>(m_value.origin.y),
                                                     static_cast<double>(m_value.size.width),
                                                     static_cast<double>(m_value.size.height)),
                      "value");
    return result;
}
