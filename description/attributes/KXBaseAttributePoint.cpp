/*
 * Keeps an x/y value and its spread inside a per-axis range, draws random variations, evaluates
 * per-state curves and converts all of this to and from message-pack maps and property-list
 * dictionaries. The setters and the dictionary reader pass through clamp, while unpack stores what
 * it reads unchanged. Curves live in one map per axis, keyed by animation state, and the attribute
 * owns them. Only the setters notify the owner; the loading methods and the range setters are
 * silent.
 */
#include "description/attributes/KXBaseAttributePoint.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <stdexcept>

#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

namespace {

// The upper bound is applied last and so wins when the bounds cross: lo 5, hi 2, v 3 gives 5 and
// then 2. A NaN v becomes lo, because std::max returns its first argument when the comparison is
// false.
float clampAxis(float v, float lo, float hi)
{
    return std::min(std::max(lo, v), hi);
}

// Scales rand() by 2^-31, so a draw of 1073741824 gives 0.5. It uses the process-wide rand()
// sequence, so each call advances it for other users too.
float randomUnit()
{
    return static_cast<float>(static_cast<double>(std::rand()) * (1.0 / 2147483648.0));
}

} // namespace

// The range starts as wide as finite floats allow, so clamping changes no finite value until a
// bound is set.
KXBaseAttributePoint::KXBaseAttributePoint(const std::string& name, KXAttributeOwner* owner, int flags)
    : KXAttributeValue<sg::SGPoint>(name, owner, flags)
    , m_min(-FLT_MAX, -FLT_MAX)
    , m_max(FLT_MAX, FLT_MAX)
{
}

// The curve maps hold unique pointers, so the copy gets curves of its own and the two attributes
// never share one.
KXBaseAttributePoint::KXBaseAttributePoint(const std::string& name, KXAttributeOwner* owner,
                                           const KXBaseAttributePoint& source)
    : KXAttributeValue<sg::SGPoint>(name, owner, source)
    , m_variableValue(source.m_variableValue)
    , m_min(source.m_min)
    , m_max(source.m_max)
    , m_mayBeEmpty(source.m_mayBeEmpty)
    , m_isXEmpty(source.m_mayBeEmpty && source.m_isXEmpty)
    , m_isYEmpty(source.m_mayBeEmpty && source.m_isYEmpty)
    , m_curvesX(copyCurvesByState(source.m_curvesX))
    , m_curvesY(copyCurvesByState(source.m_curvesY))
{
}

sg::SGPoint KXBaseAttributePoint::clamp(const sg::SGPoint& p) const
{
    return sg::SGPoint(clampAxis(p.x, m_min.x, m_max.x), clampAxis(p.y, m_min.y, m_max.y));
}

// The spread is held to the same range as the value: a minimum of (10, 10) raises a spread of (0,
// 0) to (10, 10).
void KXBaseAttributePoint::clampStored()
{
    m_value = clamp(m_value);
    m_variableValue = clamp(m_variableValue);
}

void KXBaseAttributePoint::setValue(const sg::SGPoint& value, bool silent)
{
    // The comparison uses the clamped point: with a maximum of 100 and 100 already stored on both
    // axes, asking for 150 neither stores nor notifies.
    const sg::SGPoint clamped = clamp(value);
    if (clamped.equals(m_value)) {
        return;
    }
    m_value = clamped;
    if (!silent) {
        valueChanged(KXAttributeChangeValue);
    }
}

void KXBaseAttributePoint::setVariableValue(const sg::SGPoint& value, bool silent)
{
    const sg::SGPoint clamped = clamp(value);
    if (clamped.equals(m_variableValue)) {
        return;
    }
    m_variableValue = clamped;
    if (!silent) {
        valueChanged(KXAttributeChangeValue);
    }
}

// Clamping loses the old value: raising the minimum and lowering it again does not bring back what
// was stored before.
void KXBaseAttributePoint::setMin(const sg::SGPoint& bound)
{
    m_min = bound;
    clampStored();
}

void KXBaseAttributePoint::setMax(const sg::SGPoint& bound)
{
    m_max = bound;
    clampStored();
}

// With both axes empty, a non-silent clear notifies once for each axis.
void KXBaseAttributePoint::setEmptiable(bool flag, bool silent)
{
    if (!flag) {
        if (m_isXEmpty) {
            m_isXEmpty = false;
            if (m_mayBeEmpty && !silent) {
                valueChanged(KXAttributeChangeValue);
            }
        }
        if (m_mayBeEmpty && m_isYEmpty) {
            m_isYEmpty = false;
            if (!silent) {
                valueChanged(KXAttributeChangeValue);
            }
        }
    }
    // Stored last, because the branches above decide on notifying from the previous flag.
    m_mayBeEmpty = flag;
}

void KXBaseAttributePoint::setEmpty(bool flag, bool silent)
{
    if (m_isXEmpty == flag && m_isYEmpty == flag) {
        return;
    }
    // The flags are stored even when the attribute may not be empty; only the notification depends
    // on that.
    m_isXEmpty = flag;
    m_isYEmpty = flag;
    if (m_mayBeEmpty && !silent) {
        valueChanged(KXAttributeChangeValue);
    }
}

sg::SGPoint KXBaseAttributePoint::randomValue() const
{
    // 2r - 1 maps the unit draw to -1..1: value 10, spread 2 and r 0.75 give 10 + 2 x 0.5 = 11.
    // The result is not clamped again. Separate statements fix the order of the two draws, which
    // function arguments would not.
    const float x = m_value.x + m_variableValue.x * (2.0f * randomUnit() - 1.0f);
    const float y = m_value.y + m_variableValue.y * (2.0f * randomUnit() - 1.0f);
    return sg::SGPoint(x, y);
}

sg::SGPoint KXBaseAttributePoint::animatedValue(std::int32_t state, float time) const
{
    // find leaves the maps untouched for an unknown state, and the null test covers a slot that
    // exists without a curve.
    auto x = m_curvesX.find(state);
    auto y = m_curvesY.find(state);
    return sg::SGPoint(x != m_curvesX.end() && x->second ? x->second->value(time) : 0.0f,
                       y != m_curvesY.end() && y->second ? y->second->value(time) : 0.0f);
}

void KXBaseAttributePoint::registerKeys()
{
    KXAttribute::registerKeys();
    for (const char* key : {"value", "variableValue", "isXEmpty", "isYEmpty", "animationsX", "animationsY"}) {
        KXMessagePackKeys::collectKey(key);
    }
}

void KXBaseAttributePoint::pack(KXMessagePackMap& map)
{
    map.put("value", m_value);
    map.put("variableValue", m_variableValue);
    map.put("isXEmpty", m_isXEmpty);
    map.put("isYEmpty", m_isYEmpty);
    // Curve keys are written only when there are curves; unpack then keeps whatever curves the
    // receiver already has.
    if (!m_curvesX.empty()) {
        map.put("animationsX", packCurvesByState(m_curvesX, map.zone()));
    }
    if (!m_curvesY.empty()) {
        map.put("animationsY", packCurvesByState(m_curvesY, map.zone()));
    }
}

void KXBaseAttributePoint::unpack(const KXMessagePackMap& map)
{
    // The locals start from the current state, so a key absent from the map keeps its field.
    sg::SGPoint value = m_value;
    sg::SGPoint variableValue = m_variableValue;
    bool isXEmpty = m_isXEmpty;
    bool isYEmpty = m_isYEmpty;
    std::vector<msgpack::object> animationsX;
    std::vector<msgpack::object> animationsY;
    map.get("value", value);
    map.get("variableValue", variableValue);
    map.get("isXEmpty", isXEmpty);
    map.get("isYEmpty", isYEmpty);
    const bool hasX = map.get("animationsX", animationsX) && !animationsX.empty();
    const bool hasY = map.get("animationsY", animationsY) && !animationsY.empty();
    KXCurvesByState curvesX;
    KXCurvesByState curvesY;
    if (hasX) {
        curvesX = unpackCurvesByState(animationsX);
    }
    if (hasY) {
        curvesY = unpackCurvesByState(animationsY);
    }
    // From here on nothing is read or parsed any more, so the fields change together.
    m_value = value;
    m_variableValue = variableValue;
    m_isXEmpty = isXEmpty;
    m_isYEmpty = isYEmpty;
    if (hasX) {
        m_curvesX = std::move(curvesX);
    }
    if (hasY) {
        m_curvesY = std::move(curvesY);
    }
}

void KXBaseAttributePoint::initWithDictionary(sg::SGDictionary* dictionary)
{
    if (dictionary == nullptr) {
        return;
    }
    // The text is clamped against the current range, so bounds have to be set before loading to
    // take effect here. An empty text keeps the stored point.
    const sg::SGString* value = dictionary->valueForKey("value");
    if (value->length() != 0) {
        const sg::SGPoint p = clamp(value->pointValue());
        if (!p.equals(m_value)) {
            m_value = p;
        }
    }
    const sg::SGString* variableValue = dictionary->valueForKey("variableValue");
    if (variableValue->length() != 0) {
        const sg::SGPoint p = clamp(variableValue->pointValue());
        if (!p.equals(m_variableValue)) {
            m_variableValue = p;
        }
    }
    const sg::SGString* isXEmpty = dictionary->valueForKey("isXEmpty");
    m_isXEmpty = isXEmpty->length() != 0 && isXEmpty->boolValue();
    if (m_mayBeEmpty) {
        const sg::SGString* isYEmpty = dictionary->valueForKey("isYEmpty");
        m_isYEmpty = isYEmpty->length() != 0 && isYEmpty->boolValue();
    }
    // The cast gives null for a missing entry or one that is not an array, and the existing curves
    // then stay.
    if (auto* x = dynamic_cast<sg::SGArray*>(dictionary->objectForKey("animationsX"))) {
        m_curvesX = curvesByStateFromArray(x);
    }
    if (auto* y = dynamic_cast<sg::SGArray*>(dictionary->objectForKey("animationsY"))) {
        m_curvesY = curvesByStateFromArray(y);
    }
}

sg::SGDictionary* KXBaseAttributePoint::dictionary() const
{
    sg::SGDictionary* result = KXAttribute::dictionary();
    // Three decimals are kept, so 0.12345 is written as 0.123 and the finer part is lost on
    // reloading.
    result->setObject(sg::SGString::createWithFormat("{%.3f,%.3f}", static_cast<double>(m_value.x),
                                                     static_cast<double>(m_value.y)),
                      "value");
    if (m_variableValue.x != 0.0f && m_variableValue.y != 0.0f) {
        result->setObject(sg::SGString::createWithFormat("{%.3f,%.3f}", static_cast<double>(m_variableValue.x),
                                                         static_cast<double>(m_variableValue.y)),
                          "variableValue");
    }
    result->setObject(sg::SGString::createWithFormat("%d", m_isXEmpty ? 1 : 0), "isXEmpty");
    result->setObject(sg::SGString::createWithFormat("%d", m_isYEmpty ? 1 : 0), "isYEmpty");
    if (!m_curvesX.empty()) {
        result->setObject(curvesByStateArray(m_curvesX), "animationsX");
    }
    if (!m_curvesY.empty()) {
        result->setObject(curvesByStateArray(m_curvesY), "animationsY");
    }
    return result;
}

// A single result may be either axis, since a missing x curve leaves no gap; callers cannot tell
// the axis from the position. The pointers stay owned by the attribute and become invalid once the
// curve is replaced.
std::vector<KXAnimationCurve*> KXBaseAttributePoint::animationCurves(std::int32_t state) const
{
    std::vector<KXAnimationCurve*> result;
    auto x = m_curvesX.find(state);
    if (x != m_curvesX.end() && x->second) {
        result.push_back(x->second.get());
    }
    auto y = m_curvesY.find(state);
    if (y != m_curvesY.end() && y->second) {
        result.push_back(y->second.get());
    }
    return result;
}

void KXBaseAttributePoint::storeCurve(KXCurvesByState& curves, KXAnimationCurve* curve, std::int32_t state)
{
    std::unique_ptr<KXAnimationCurve>& slot = curves[state];
    // Resetting a unique pointer to the curve it already holds would delete that curve and keep a
    // dangling pointer, so handing back the same curve only notifies. A null curve destroys the
    // old one and leaves an empty slot, which the readers check for.
    if (slot.get() != curve) {
        slot.reset(curve);
    }
    valueChanged(KXAttributeChangeValue);
}

void KXBaseAttributePoint::setAnimationCurves(const std::vector<KXAnimationCurve*>& curves, std::int32_t state)
{
    // An empty list is rejected before anything changes.
    if (curves.empty()) {
        throw std::out_of_range("animation curves: x and y curves expected");
    }
    storeCurve(m_curvesX, curves[0], state);
    // By now the x curve is owned here and the owner has been notified, so a caller that catches
    // this exception must not delete that curve. With two curves the owner is notified twice, once
    // per axis.
    if (curves.size() < 2) {
        throw std::out_of_range("animation curves: x and y curves expected");
    }
    storeCurve(m_curvesY, curves[1], state);
}
