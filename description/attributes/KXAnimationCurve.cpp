/*
 * Stores, evaluates and serialises keyframe curves, singly and as maps keyed by animation state.
 * Keyframes enter either through addPoint, which keeps them in time order and derives the handles,
 * or through the two loaders, which append stored keyframes with their handles as they are.
 * value() scans the keyframes in stored order, so loaded data has to be in ascending time already.
 * The free functions wrap each curve in an element with its state, on top of the curve's own
 * MessagePack or property-list form. Neither form carries the interpolation mode.
 */
#include "description/attributes/KXAnimationCurve.h"

#include "description/attributes/KXMessagePackMap.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"

void KXAnimationCurve::registerKeys()
{
    // "state" and "animation" are not written by pack() but by packCurvesByState, which wraps the
    // curve's map.
    KXMessagePackKeys::collectKey("points");
    KXMessagePackKeys::collectKey("preset");
    KXMessagePackKeys::collectKey("state");
    KXMessagePackKeys::collectKey("animation");
}

void KXAnimationCurve::pack(KXMessagePackMap& map)
{
    std::vector<sg::SGPoint> points;
    points.reserve(m_points.size() * 2);
    // Each keyframe takes two consecutive points: in-handle 1, time 0.5, value 2, out-handle 3
    // becomes (0.5, 2), (1, 3). unpack relies on this order.
    for (const Keyframe& k : m_points) {
        points.emplace_back(k.time, k.value);
        points.emplace_back(k.inHandle, k.outHandle);
    }
    map.put("points", points);
    map.put("preset", m_preset);
}

void KXAnimationCurve::unpack(const KXMessagePackMap& map)
{
    // Both keys are read into locals before a member changes, so a read that throws cannot leave
    // the curve half loaded.
    std::vector<sg::SGPoint> points;
    const bool hasPoints = map.get("points", points);
    // Starting from the current preset keeps it when the key is absent.
    std::uint32_t preset = m_preset;
    map.get("preset", preset);
    if (hasPoints) {
        // Testing i + 1 against the size skips an unpaired last point and avoids the unsigned wrap
        // that size() - 1 would give on an empty list.
        for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
            m_points.push_back(Keyframe{points[i + 1].x, points[i].x, points[i].y, points[i + 1].y});
        }
    }
    m_preset = preset;
}

void KXAnimationCurve::packConnections(KXMessagePackMap&)
{
}

void KXAnimationCurve::unpackConnections(const KXMessagePackMap&)
{
}

// Appends to the keyframes already present, like unpack, but a missing preset becomes 0 here
// instead of keeping its current value.
void KXAnimationCurve::initWithDictionary(sg::SGDictionary* dictionary)
{
    if (dictionary == nullptr) {
        return;
    }
    auto* points = dynamic_cast<sg::SGArray*>(dictionary->objectForKey("points"));
    if (points != nullptr) {
        const unsigned int pairs = points->count() / 2;
        for (unsigned int i = 0; i < pairs; ++i) {
            auto* first = dynamic_cast<sg::SGString*>(points->objectAtIndex(2 * i));
            auto* second = dynamic_cast<sg::SGString*>(points->objectAtIndex(2 * i + 1));
            // An entry that is not a string still fills its slot with a default point, so the
            // following pairs stay aligned.
            const sg::SGPoint timeValue = first != nullptr ? first->pointValue() : sg::SGPoint();
            const sg::SGPoint handles = second != nullptr ? second->pointValue() : sg::SGPoint();
            m_points.push_back(Keyframe{handles.x, timeValue.x, timeValue.y, handles.y});
        }
    }
    const sg::SGString* preset = dictionary->valueForKey("preset");
    m_preset = static_cast<std::uint32_t>(preset != nullptr ? preset->intValue() : 0);
}

sg::SGDictionary* KXAnimationCurve::dictionary() const
{
    sg::SGDictionary* result = sg::SGDictionary::create();
    sg::SGArray* points = sg::SGArray::create();
    for (const Keyframe& k : m_points) {
        // Three decimals are kept, so a time of 0.12345 comes back as 0.123.
        points->addObject(sg::SGString::createWithFormat("{%.3f,%.3f}", k.time, k.value));
        points->addObject(sg::SGString::createWithFormat("{%.3f,%.3f}", k.inHandle, k.outHandle));
    }
    result->setObject(points, "points");
    result->setObject(sg::SGString::createWithFormat("%d", static_cast<int>(m_preset)), "preset");
    return result;
}

void KXAnimationCurve::addPoint(float value, float time)
{
    for (Keyframe& k : m_points) {
        // The match is exact float equality. Returning here leaves the neighbours' handles
        // untouched; the next insertion recomputes those of every inner keyframe, including this
        // one.
        if (k.time == time) {
            k.inHandle = value;
            k.value = value;
            k.outHandle = value;
            return;
        }
    }
    std::size_t position = 0;
    // Stops at the first later keyframe, or at the end if there is none.
    while (position < m_points.size() && !(m_points[position].time > time)) {
        ++position;
    }
    // The new keyframe starts with flat handles, which remain if it lands first or last, because
    // the loop below covers inner keyframes only.
    m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(position), Keyframe{value, time, value, value});
    for (std::size_t i = 1; i + 1 < m_points.size(); ++i) {
        const float p = m_points[i - 1].value;
        const float c = m_points[i].value;
        const float n = m_points[i + 1].value;
        const float mPrev = (c + p) * 0.5f;
        const float mNext = (c + n) * 0.5f;
        // Shifts both midpoints by the same amount so that the handles average to the keyframe's
        // value. For values 0, 1, 4 the midpoints are 0.5 and 2.5, d is -0.5, and the handles
        // become 0 and 2. Time spacing plays no part.
        const float d = ((c - mPrev) + (c - mNext)) * 0.5f;
        m_points[i].inHandle = mPrev + d;
        m_points[i].outHandle = mNext + d;
    }
}

float KXAnimationCurve::value(float time) const
{
    const std::size_t count = m_points.size();
    if (count == 0) {
        return 0.0f;
    }
    if (count == 1) {
        return m_points[0].value;
    }
    std::size_t i = 0;
    bool found = false;
    // Finds the last keyframe before the first one that lies later than the requested time. A time
    // equal to a keyframe's selects that keyframe.
    for (std::size_t j = 0; j < count; ++j) {
        if (m_points[j].time > time) {
            break;
        }
        i = j;
        found = true;
    }
    if (!found) {
        return m_points[0].value;
    }
    if (i == count - 1) {
        return m_points[i].value;
    }
    const Keyframe& a = m_points[i];
    const Keyframe& b = m_points[i + 1];
    // The divisor is positive: the scan stopped at b because b.time > time, while a.time <= time.
    const float u = (time - a.time) / (b.time - a.time);
    const float w = 1.0f - u;
    if (m_interpolation == 2) {
        // Cubic Bernstein weights over the four control values. From 0 to 10 with flat handles (0
        // and 10), u = 0.25 gives 1.5625, where linear gives 2.5.
        return w * w * w * a.value + 3.0f * u * w * w * a.outHandle + 3.0f * u * u * w * b.inHandle
            + u * u * u * b.value;
    }
    if (m_interpolation == 1) {
        return w * a.value + u * b.value;
    }
    return 0.0f;
}

// The returned objects refer to memory in the zone, so the zone must outlive them.
std::vector<msgpack::object> packCurvesByState(const KXCurvesByState& curves, msgpack::zone& zone)
{
    std::vector<msgpack::object> list;
    for (const auto& entry : curves) {
        if (!entry.second) {
            continue;
        }
        KXMessagePackMap element(zone);
        // Written as a signed integer: the same bytes as unsigned for every state >= 0, and a negative
        // state stays readable instead of turning into a number above 2^31.
        element.put("state", entry.first);
        KXMessagePackMap animation(zone);
        entry.second->pack(animation);
        element.put("animation", animation);
        list.push_back(element.toObject());
    }
    return list;
}

KXCurvesByState unpackCurvesByState(const std::vector<msgpack::object>& list)
{
    KXCurvesByState curves;
    for (const msgpack::object& object : list) {
        const KXMessagePackMap element = KXMessagePackMap::fromObject(object);
        std::int32_t state = 0;
        if (!element.get("state", state)) {
            continue;
        }
        // An element with a state but no "animation" still yields a curve: no keyframes, preset 4,
        // value 0 at all times.
        auto curve = std::make_unique<KXAnimationCurve>();
        KXMessagePackMap animation;
        if (element.get("animation", animation)) {
            curve->unpack(animation);
        }
        curves[state] = std::move(curve);
    }
    return curves;
}

KXCurvesByState copyCurvesByState(const KXCurvesByState& curves)
{
    KXCurvesByState copy;
    for (const auto& entry : curves) {
        if (!entry.second) {
            continue;
        }
        auto curve = std::make_unique<KXAnimationCurve>();
        for (const KXAnimationCurve::Keyframe& k : entry.second->points()) {
            // Keyframes sharing a time collapse into one here, with the last one's value.
            curve->addPoint(k.value, k.time);
        }
        copy[entry.first] = std::move(curve);
    }
    return copy;
}

sg::SGArray* curvesByStateArray(const KXCurvesByState& curves)
{
    sg::SGArray* array = sg::SGArray::create();
    for (const auto& entry : curves) {
        if (!entry.second) {
            continue;
        }
        sg::SGDictionary* element = sg::SGDictionary::create();
        element->setObject(sg::SGString::createWithFormat("%u", static_cast<unsigned>(entry.first)), "state");
        element->setObject(entry.second->dictionary(), "animation");
        array->addObject(element);
    }
    return array;
}

KXCurvesByState curvesByStateFromArray(sg::SGArray* array)
{
    KXCurvesByState curves;
    if (array == nullptr) {
        return curves;
    }
    for (unsigned int i = 0; i < array->count(); ++i) {
        auto* element = dynamic_cast<sg::SGDictionary*>(array->objectAtIndex(i));
        if (element == nullptr) {
            continue;
        }
        auto* animation = dynamic_cast<sg::SGDictionary*>(element->objectForKey("animation"));
        // Unlike unpackCurvesByState, an element without an animation creates no entry, while a
        // missing state falls back to 0 rather than dropping the element.
        if (animation == nullptr) {
            continue;
        }
        const sg::SGString* stateText = element->valueForKey("state");
        const std::int32_t state = stateText != nullptr ? stateText->intValue() : 0;
        auto curve = std::make_unique<KXAnimationCurve>();
        curve->initWithDictionary(animation);
        // A later element with the same state replaces the earlier curve and frees it.
        curves[state] = std::move(curve);
    }
    return curves;
}
