/*
 * Keeps a four-float colour, compares it exactly before storing, and converts it to and from a
 * property-list dictionary. The setter and the dictionary reader both go through sameColor, but
 * only the setter can notify the owner. Components are stored as given, with no clamping.
 */
#include "description/attributes/KXBaseAttributeColor.h"

#include "description/attributes/KXNumericCast.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

namespace {

// Exact comparison without tolerance: 0.5 and 0.50001 count as different, and a NaN component
// differs even from itself, so such a colour is stored again each time.
bool sameColor(const sg::sgColor4F& a, const sg::sgColor4F& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

float component(sg::SGDictionary* dictionary, const char* key)
{
    return kxNarrowToFloat(dictionary->valueForKey(key)->doubleValue());
}

} // namespace

KXBaseAttributeColor::KXBaseAttributeColor(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXAttributeValue<sg::sgColor4F>(name, owner, flags)
{
    // Starts as black with alpha 0, that is, fully transparent.
    m_value = sg::sgColor4F{0.0f, 0.0f, 0.0f, 0.0f};
}

KXBaseAttributeColor::KXBaseAttributeColor(const std::string& name, KXAttributeOwner* owner,
                                           const KXBaseAttributeColor& source)
    : KXAttributeValue<sg::sgColor4F>(name, owner, source)
{
}

void KXBaseAttributeColor::setValue(const sg::sgColor4F& value, bool silent)
{
    if (sameColor(value, m_value)) {
        return;
    }
    m_value = value;
    if (!silent) {
        valueChanged(KXAttributeChangeValue);
    }
}

void KXBaseAttributeColor::initWithDictionary(sg::SGDictionary* dictionary)
{
    if (dictionary == nullptr) {
        return;
    }
    const sg::sgColor4F color{component(dictionary, "r"), component(dictionary, "g"), component(dictionary, "b"),
                              component(dictionary, "a")};
    // Loading stays silent even when the colour changes.
    if (!sameColor(color, m_value)) {
        m_value = color;
    }
}

sg::SGDictionary* KXBaseAttributeColor::dictionary() const
{
    sg::SGDictionary* result = KXAttribute::dictionary();
    // "%f" writes six decimals, so a component of 1/3 becomes 0.333333 and reads back slightly
    // different.
    result->setObject(sg::SGString::createWithFormat("%f", static_cast<double>(m_value.r)), "r");
    result->setObject(sg::SGString::createWithFormat("%f", static_cast<double>(m_value.g)), "g");
    result->setObject(sg::SGString::createWithFormat("%f", static_cast<double>(m_value.b)), "b");
    result->setObject(sg::SGString::createWithFormat("%f", static_cast<double>(m_value.a)), "a");
    return result;
}
