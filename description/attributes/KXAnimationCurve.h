#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <msgpack.hpp>

#include "description/attributes/KXMessagePackInterface.h"

namespace sg {
class SGArray;
class SGDictionary;
}

// Keyframe curve of a numeric or point attribute for one animation state: keyframes with Bezier
// handles (control values, not points), evaluated by time. Created with interpolation 2 (cubic Bezier)
// and preset 4; the preset is stored and serialised but not used in evaluation.
class KXAnimationCurve : public KXMessagePackInterface {
public:
    struct Keyframe {
        float inHandle;
        float time;
        float value;
        float outHandle;
    };

    KXAnimationCurve() = default;
    KXAnimationCurve(const KXAnimationCurve&) = default;
    KXAnimationCurve& operator=(const KXAnimationCurve&) = default;
    virtual ~KXAnimationCurve() = default;

    // Collects "points", "preset", "state" and "animation".
    void registerKeys() override;
    // "points": (time, value) then (in-handle, out-handle) per keyframe; "preset".
    void pack(KXMessagePackMap& map) override;
    // Appends one keyframe per pair of "points" as given (no sorting, no smoothing; an odd last point
    // is ignored), then reads "preset". A wrong type leaves the curve unchanged.
    void unpack(const KXMessagePackMap& map) override;
    void packConnections(KXMessagePackMap& map) override;
    void unpackConnections(const KXMessagePackMap& map) override;
    // Property-list form: "points" texts "{%.3f,%.3f}" and "preset".
    virtual void initWithDictionary(sg::SGDictionary* dictionary);
    virtual sg::SGDictionary* dictionary() const;

    // At an existing time replaces that keyframe's value and handles; otherwise inserts in time order
    // and recomputes the handles of every inner keyframe.
    void addPoint(float value, float time);
    // 0 without keyframes; the end values outside the keyframe times; else the segment's interpolation.
    float value(float time) const;

    std::int32_t interpolation() const { return m_interpolation; }
    // 2 cubic Bezier (every curve's), 1 linear, anything else evaluates to 0; not serialised.
    void setInterpolation(std::int32_t interpolation) { m_interpolation = interpolation; }
    std::uint32_t preset() const { return m_preset; }
    void setPreset(std::uint32_t preset) { m_preset = preset; }
    const std::vector<Keyframe>& points() const { return m_points; }
    std::uint32_t pointCount() const { return static_cast<std::uint32_t>(m_points.size()); }

private:
    std::int32_t m_interpolation = 2;
    std::vector<Keyframe> m_points;
    std::uint32_t m_preset = 4;
};

// Curves of one attribute axis by animation state, owned.
using KXCurvesByState = std::map<std::int32_t, std::unique_ptr<KXAnimationCurve>>;

// The "animations" array: one map per state with a curve, in ascending state order, holding
// "state" and "animation" (the curve's own map), allocated in the zone.
std::vector<msgpack::object> packCurvesByState(const KXCurvesByState& curves, msgpack::zone& zone);
// Reads the "animations" array: every element must be a map (else msgpack::type_error); an element
// without "state" is dropped; a later element with the same state replaces the earlier curve.
KXCurvesByState unpackCurvesByState(const std::vector<msgpack::object>& list);
// A fresh curve per state with every keyframe of the source re-added by value and time, so the
// handles are re-smoothed and the preset is 4.
KXCurvesByState copyCurvesByState(const KXCurvesByState& curves);
// The per-state list in property-list form, and back (an element without "animation" is skipped).
sg::SGArray* curvesByStateArray(const KXCurvesByState& curves);
KXCurvesByState curvesByStateFromArray(sg::SGArray* array);
