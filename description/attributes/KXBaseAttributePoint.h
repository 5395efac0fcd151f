#pragma once

#include <cstdint>
#include <vector>

#include "description/attributes/KXAnimationCurve.h"
#include "description/attributes/KXAttributeValue.h"
#include "engine/math/SGPoint.h"

// A two-component quantity (position, scale, velocity) with, per axis, a spread for random variation,
// a range that only the setter and the property-list form apply, an empty state and animation curves
// by state. Answers as "KXAttribute"; KXAttributePoint is its leaf. Owns its curves.
class KXBaseAttributePoint : public KXAttributeValue<sg::SGPoint> {
public:
    KXBaseAttributePoint(const std::string& name, KXAttributeOwner* owner, int flags = 0);
    // The base copy, then value, spread, range and mayBeEmpty; the empty flags only when the source may
    // be empty; both curve maps copied with re-smoothed handles.
    KXBaseAttributePoint(const std::string& name, KXAttributeOwner* owner, const KXBaseAttributePoint& source);
    ~KXBaseAttributePoint() override = default;

    const sg::SGPoint& variableValue() const { return m_variableValue; }
    const sg::SGPoint& min() const { return m_min; }
    const sg::SGPoint& max() const { return m_max; }
    bool mayBeEmpty() const { return m_mayBeEmpty; }
    bool isXEmpty() const { return m_isXEmpty; }
    bool isYEmpty() const { return m_isYEmpty; }
    const KXCurvesByState& curvesX() const { return m_curvesX; }
    const KXCurvesByState& curvesY() const { return m_curvesY; }

    // Clamps each axis into [min, max]; a result within FLT_EPSILON of the stored value does nothing,
    // otherwise it is stored and (unless silent) the owner notified.
    void setValue(const sg::SGPoint& value, bool silent);
    // The same for the spread.
    void setVariableValue(const sg::SGPoint& value, bool silent);
    // Store the bound and clamp value and spread into the new range; no notification.
    void setMin(const sg::SGPoint& bound);
    void setMax(const sg::SGPoint& bound);
    // Clearing the flag clears the empty flags (notifying only when the attribute could be empty).
    void setEmptiable(bool flag, bool silent);
    // Sets both empty flags; notifies once when the attribute may be empty and not silent.
    void setEmpty(bool flag, bool silent);

    // value + spread x (2r - 1) per axis, r = rand() x 2^-31, x drawn first.
    sg::SGPoint randomValue() const;
    // The state's curves evaluated at the time, 0 on an axis without a curve; an offset to the value.
    sg::SGPoint animatedValue(std::int32_t state, float time) const;

    void registerKeys() override;
    void pack(KXMessagePackMap& map) override;
    // Every key is read before anything is stored, so a type error leaves the attribute whole.
    void unpack(const KXMessagePackMap& map) override;
    void initWithDictionary(sg::SGDictionary* dictionary) override;
    sg::SGDictionary* dictionary() const override;
    // The state's x curve (when present) followed by its y curve (when present).
    std::vector<KXAnimationCurve*> animationCurves(std::int32_t state) const override;
    // The first curve becomes the x curve, the second the y curve (taken over); fewer than two curves:
    // std::out_of_range after storing the x curve.
    void setAnimationCurves(const std::vector<KXAnimationCurve*>& curves, std::int32_t state) override;

private:
    sg::SGPoint clamp(const sg::SGPoint& p) const;
    void clampStored();
    void storeCurve(KXCurvesByState& curves, KXAnimationCurve* curve, std::int32_t state);

    sg::SGPoint m_variableValue;
    sg::SGPoint m_min;
    sg::SGPoint m_max;
    bool m_mayBeEmpty = false;
    bool m_isXEmpty = false;
    bool m_isYEmpty = false;
    KXCurvesByState m_curvesX;
    KXCurvesByState m_curvesY;
};
