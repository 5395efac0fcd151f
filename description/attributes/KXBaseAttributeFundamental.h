#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "description/attributes/KXAnimationCurve.h"
#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/attributes/KXNumericCast.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

// Text forms of the fundamental types in the property-list form.
template <class T>
struct KXFundamentalText;

template <>
struct KXFundamentalText<float> {
    static sg::SGString* format(float v) { return sg::SGString::createWithFormat("%f", static_cast<double>(v)); }
    static float parse(const sg::SGString* s) { return kxNarrowToFloat(s->doubleValue()); }
};

template <>
struct KXFundamentalText<std::int32_t> {
    static sg::SGString* format(std::int32_t v) { return sg::SGString::createWithFormat("%d", v); }
    static std::int32_t parse(const sg::SGString* s) { return s->intValue(); }
};

template <>
struct KXFundamentalText<std::uint32_t> {
    static sg::SGString* format(std::uint32_t v) { return sg::SGString::createWithFormat("%u", v); }
    static std::uint32_t parse(const sg::SGString* s) { return s->uintValue(); }
};

template <>
struct KXFundamentalText<bool> {
    static sg::SGString* format(bool v) { return sg::SGString::createWithFormat("%u", static_cast<unsigned>(v)); }
    static bool parse(const sg::SGString* s) { return s->boolValue(); }
};

// One value of a plain type (float, signed or unsigned 32-bit integer, bool) with a spread for random
// variation, a range [min, max] that only the setters and the property-list form apply, an empty
// state for values the designer may leave unset, and one animation curve per animation state.
// Reading stores values as they come: no clamping, no notification. The attribute owns its curves.
template <class T>
class KXBaseAttributeFundamental : public KXAttribute {
public:
    KXBaseAttributeFundamental(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXAttribute(name, owner, flags)
    {
    }

    // The base copy, then value, spread, range and mayBeEmpty; isEmpty only when the source may be
    // empty; curves copied with re-smoothed handles and preset 4.
    KXBaseAttributeFundamental(const std::string& name, KXAttributeOwner* owner, const KXBaseAttributeFundamental& source)
        : KXAttribute(name, owner, source)
        , m_value(source.m_value)
        , m_variableValue(source.m_variableValue)
        , m_min(source.m_min)
        , m_max(source.m_max)
        , m_mayBeEmpty(source.m_mayBeEmpty)
        , m_isEmpty(source.m_isEmpty && source.m_mayBeEmpty)
        , m_curves(copyCurvesByState(source.m_curves))
    {
    }

    ~KXBaseAttributeFundamental() override = default;

    T value() const { return m_value; }
    T variableValue() const { return m_variableValue; }
    T min() const { return m_min; }
    T max() const { return m_max; }
    bool mayBeEmpty() const { return m_mayBeEmpty; }
    bool isEmpty() const { return m_isEmpty; }
    // The state's curve, or null.
    KXAnimationCurve* curve(std::int32_t state) const
    {
        auto it = m_curves.find(state);
        return it == m_curves.end() ? nullptr : it->second.get();
    }
    const KXCurvesByState& curves() const { return m_curves; }

    // Clamps into [min, max]; stores and (unless silent) notifies only when the result differs.
    void setValue(T value, bool silent)
    {
        const T clamped = clamp(value);
        if (clamped == m_value) {
            return;
        }
        m_value = clamped;
        if (!silent) {
            valueChanged(KXAttributeChangeValue);
        }
    }

    // The same for the spread.
    void setVariableValue(T value, bool silent)
    {
        const T clamped = clamp(value);
        if (clamped == m_variableValue) {
            return;
        }
        m_variableValue = clamped;
        if (!silent) {
            valueChanged(KXAttributeChangeValue);
        }
    }

    // Store the bound, then clamp value and spread into the new range; no notification.
    void setMin(T bound)
    {
        m_min = bound;
        clampStored();
    }
    void setMax(T bound)
    {
        m_max = bound;
        clampStored();
    }

    void setEmptiable(bool flag) { m_mayBeEmpty = flag; }
    // Stores the flag; no notification.
    void setEmpty(bool flag, bool /*silent*/)
    {
        if (m_isEmpty != flag) {
            m_isEmpty = flag;
        }
    }

    void registerKeys() override
    {
        KXAttribute::registerKeys();
        KXMessagePackKeys::collectKey("value");
        KXMessagePackKeys::collectKey("variableValue");
        KXMessagePackKeys::collectKey("isEmpty");
        KXMessagePackKeys::collectKey("animations");
    }

    void pack(KXMessagePackMap& map) override
    {
        map.put("value", m_value);
        map.put("variableValue", m_variableValue);
        map.put("isEmpty", m_mayBeEmpty && m_isEmpty);
        if (!m_curves.empty()) {
            map.put("animations", packCurvesByState(m_curves, map.zone()));
        }
    }

    // Every key is read before anything is stored, so a type error leaves the attribute whole.
    void unpack(const KXMessagePackMap& map) override
    {
        T value = m_value;
        T variableValue = m_variableValue;
        bool isEmpty = m_isEmpty;
        std::vector<msgpack::object> animations;
        map.get("value", value);
        map.get("variableValue", variableValue);
        map.get("isEmpty", isEmpty);
        const bool hasAnimations = map.get("animations", animations) && !animations.empty();
        KXCurvesByState curves;
        if (hasAnimations) {
            curves = unpackCurvesByState(animations);
        }
        m_value = value;
        m_variableValue = variableValue;
        m_isEmpty = isEmpty;
        if (hasAnimations) {
            m_curves = std::move(curves);
        }
    }

    void initWithDictionary(sg::SGDictionary* dictionary) override
    {
        if (dictionary == nullptr) {
            return;
        }
        const sg::SGString* value = dictionary->valueForKey("value");
        if (value->length() != 0) {
            const T v = clamp(KXFundamentalText<T>::parse(value));
            if (v != m_value) {
                m_value = v;
            }
        }
        const sg::SGString* variableValue = dictionary->valueForKey("variableValue");
        if (variableValue->length() != 0) {
            const T v = clamp(KXFundamentalText<T>::parse(variableValue));
            if (v != m_variableValue) {
                m_variableValue = v;
            }
        }
        const sg::SGString* isEmpty = dictionary->valueForKey("isEmpty");
        m_isEmpty = isEmpty->length() != 0 && isEmpty->boolValue();
        auto* animations = dynamic_cast<sg::SGArray*>(dictionary->objectForKey("animations"));
        if (animations != nullptr) {
            m_curves = curvesByStateFromArray(animations);
        }
    }

    sg::SGDictionary* dictionary() const override
    {
        sg::SGDictionary* result = KXAttribute::dictionary();
        result->setObject(KXFundamentalText<T>::format(m_value), "value");
        result->setObject(KXFundamentalText<T>::format(m_variableValue), "variableValue");
        result->setObject(sg::SGString::createWithFormat("%d", (m_mayBeEmpty && m_isEmpty) ? 1 : 0), "isEmpty");
        if (!m_curves.empty()) {
            result->setObject(curvesByStateArray(m_curves), "animations");
        }
        return result;
    }

    std::vector<KXAnimationCurve*> animationCurves(std::int32_t state) const override
    {
        KXAnimationCurve* c = curve(state);
        return c != nullptr ? std::vector<KXAnimationCurve*>{c} : std::vector<KXAnimationCurve*>{};
    }

    // The first curve becomes the state's curve (the attribute takes it over; a different old curve
    // is destroyed) and the owner is notified; an empty list changes nothing.
    void setAnimationCurves(const std::vector<KXAnimationCurve*>& curves, std::int32_t state) override
    {
        if (curves.empty()) {
            return;
        }
        std::unique_ptr<KXAnimationCurve>& slot = m_curves[state];
        if (slot.get() != curves.front()) {
            slot.reset(curves.front());
        }
        valueChanged(KXAttributeChangeValue);
    }

private:
    T clamp(T v) const
    {
        const T low = std::max(m_min, v);
        return std::min(low, m_max);
    }

    void clampStored()
    {
        const T value = clamp(m_value);
        if (value != m_value) {
            m_value = value;
        }
        const T variableValue = clamp(m_variableValue);
        if (variableValue != m_variableValue) {
            m_variableValue = variableValue;
        }
    }

    T m_value = T();
    T m_variableValue = T();
    T m_min = std::numeric_limits<T>::lowest();
    T m_max = std::numeric_limits<T>::max();
    bool m_mayBeEmpty = false;
    bool m_isEmpty = false;
    KXCurvesByState m_curves;
};

// The four kinds are instantiated once, in KXBaseAttributeFundamental.cpp: files that use them then
// neither instantiate nor compile their virtual functions again.
extern template class KXBaseAttributeFundamental<float>;
extern template class KXBaseAttributeFundamental<std::int32_t>;
extern template class KXBaseAttributeFundamental<std::uint32_t>;
extern template class KXBaseAttributeFundamental<bool>;
