/*
 * Keeps a length-limited text: setValue applies the limit, skips unchanged texts and notifies, and
 * both copying and dictionary reading go through it silently.
 */
#include "description/attributes/KXAttributeString.h"

#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

KXAttributeString::KXAttributeString(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXAttributeValue<std::string>(name, owner, flags)
{
}

KXAttributeString::KXAttributeString(const std::string& name, KXAttributeOwner* owner, const KXAttributeString& source)
    : KXAttributeValue<std::string>(name, owner, source)
    , m_maximumLength(source.m_maximumLength)
{
    // The source's text may have been stored without a cut, so it is cut here to the limit copied
    // just above.
    setValue(m_value, true);
}

void KXAttributeString::setValue(const std::string& value, bool silent)
{
    // The cast turns a negative limit into a huge one: -1 becomes 4294967295.
    const std::size_t limit = static_cast<std::uint32_t>(m_maximumLength);
    const std::string cut = value.size() > limit ? value.substr(0, limit) : value;
    // Compares after the cut: with limit 3 and "abc" stored, setting "abcd" changes nothing and
    // notifies nobody.
    if (cut == m_value) {
        return;
    }
    m_value = cut;
    if (!silent) {
        valueChanged(KXAttributeChangeValue);
    }
}

void KXAttributeString::initWithDictionary(sg::SGDictionary* dictionary)
{
    if (dictionary == nullptr) {
        return;
    }
    const sg::SGString* text = dictionary->valueForKey("value");
    if (text->length() != 0) {
        setValue(text->getString(), true);
    }
}

sg::SGDictionary* KXAttributeString::dictionary() const
{
    sg::SGDictionary* result = KXAttribute::dictionary();
    result->setObject(sg::SGString::create(m_value), "value");
    return result;
}
