/*
 * Stores a gradient as a map from position to colour and moves it through two formats: MessagePack
 * in pack and unpack, text dictionaries in dictionary and initWithDictionary. Both readers merge
 * into the colours already present without notifying, so setColor is the path here that reports a
 * change to the owner. Both formats use the key "gradients", but one holds a single "color" value
 * per element and the other separate "r", "g", "b" and "a" strings.
 */
#include "description/attributes/KXAttributeGradient.h"

#include <vector>

#include "description/attributes/KXMessagePackMap.h"
#include "description/attributes/KXNumericCast.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

KXAttributeGradient::KXAttributeGradient(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXAttribute(name, owner, flags)
{
}

KXAttributeGradient::KXAttributeGradient(const std::string& name, KXAttributeOwner* owner,
                                         const KXAttributeGradient& source)
    : KXAttribute(name, owner, source)
    , m_colors(source.m_colors)
    , m_flag(source.m_flag)
{
}

void KXAttributeGradient::setColor(const sg::sgColor4F& color, bool silent, float position)
{
    m_colors[position] = color;
    // The new colour is not compared with the stored one, so setting an equal colour still
    // notifies.
    if (!silent) {
        valueChanged(KXAttributeChangeValue);
    }
}

void KXAttributeGradient::registerKeys()
{
    KXAttribute::registerKeys();
    // These must match the keys pack writes; they are collected even while there are no colours.
    KXMessagePackKeys::collectKey("pos");
    KXMessagePackKeys::collectKey("color");
    KXMessagePackKeys::collectKey("gradients");
}

void KXAttributeGradient::pack(KXMessagePackMap& map)
{
    if (m_colors.empty()) {
        return;
    }
    msgpack::zone& zone = map.zone();
    std::vector<msgpack::object> list;
    list.reserve(m_colors.size());
    for (const auto& entry : m_colors) {
        // Each element is built in the outer map's zone, because its object stays in the list
        // after this local wrapper is gone.
        KXMessagePackMap element(zone);
        element.put("pos", entry.first);
        element.put("color", entry.second);
        list.push_back(element.toObject());
    }
    map.put("gradients", list);
}

void KXAttributeGradient::unpack(const KXMessagePackMap& map)
{
    std::vector<msgpack::object> list;
    if (!map.get("gradients", list)) {
        return;
    }
    // Merging into a copy that is swapped in last keeps an exception halfway through the list from
    // leaving part of it applied.
    Colors colors = m_colors;
    for (const msgpack::object& object : list) {
        const KXMessagePackMap element = KXMessagePackMap::fromObject(object);
        float position = 0.0f;
        element.get("pos", position);
        sg::sgColor4F color{0.0f, 0.0f, 0.0f, 0.0f};
        // The colour already at this position is the default for an element without "color": with
        // blue stored at 1, a bare {"pos": 1} keeps blue, while a bare {"pos": 0.5} with nothing
        // stored there adds (0, 0, 0, 0).
        auto it = colors.find(position);
        if (it != colors.end()) {
            color = it->second;
        }
        element.get("color", color);
        colors[position] = color;
    }
    m_colors.swap(colors);
}

void KXAttributeGradient::initWithDictionary(sg::SGDictionary* dictionary)
{
    if (dictionary == nullptr) {
        return;
    }
    auto* gradients = dynamic_cast<sg::SGArray*>(dictionary->objectForKey("gradients"));
    if (gradients == nullptr) {
        return;
    }
    for (unsigned int i = 0; i < gradients->count(); ++i) {
        auto* element = dynamic_cast<sg::SGDictionary*>(gradients->objectAtIndex(i));
        // The first element that is not a dictionary ends the reading; colours stored before it
        // stay.
        if (element == nullptr) {
            break;
        }
        auto number = [element](const char* key) { return kxNarrowToFloat(element->valueForKey(key)->doubleValue()); };
        m_colors[number("pos")] = sg::sgColor4F{number("r"), number("g"), number("b"), number("a")};
    }
}

sg::SGDictionary* KXAttributeGradient::dictionary() const
{
    sg::SGDictionary* result = KXAttribute::dictionary();
    if (m_colors.empty()) {
        return result;
    }
    sg::SGArray* gradients = sg::SGArray::create();
    for (const auto& entry : m_colors) {
        sg::SGDictionary* element = sg::SGDictionary::create();
        // "%f" writes six decimals, so position 0.25 becomes "0.250000".
        element->setObject(sg::SGString::createWithFormat("%f", static_cast<double>(entry.first)), "pos");
        element->setObject(sg::SGString::createWithFormat("%f", static_cast<double>(entry.second.r)), "r");
        element->setObject(sg::SGString::createWithFormat("%f", static_cast<double>(entry.second.g)), "g");
        element->setObject(sg::SGString::createWithFormat("%f", static_cast<double>(entry.second.b)), "b");
        element->setObject(sg::SGString::createWithFormat("%f", static_cast<double>(entry.second.a)), "a");
        gradients->addObject(element);
    }
    result->setObject(gradients, "gradients");
    return result;
}
