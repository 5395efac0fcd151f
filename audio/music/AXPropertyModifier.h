#pragma once

#include "audio/music/AXFloatInterpolator.h"

// Moves one float property of a target along an interpolator: modify(t) sets the property to the
// interpolated value for t < 1; for t >= 1 to the end value, and then stops the target when
// stopTargetWhenComplete is set. The faders (AXSoundSourceFader and the others) say which target,
// property and stop action. The target is not owned: it must outlive the modifier (and any action
// that drives it).
class AXPropertyModifier {
public:
    AXPropertyModifier(int interpolationType, float startValue, float endValue);
    virtual ~AXPropertyModifier() = default;
    AXPropertyModifier(const AXPropertyModifier&) = delete;
    AXPropertyModifier& operator=(const AXPropertyModifier&) = delete;

    void modify(float t);

    float startValue() const { return m_startValue; }
    void setStartValue(float value);
    float endValue() const { return m_endValue; }
    void setEndValue(float value);
    int interpolationType() const { return m_interpolator.interpolationType(); }
    void setInterpolationType(int type) { m_interpolator.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return m_stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { m_stopTargetWhenComplete = stop; }
    const AXFloatInterpolator& interpolator() const { return m_interpolator; }

    // The property's current value.
    virtual float targetProperty() const = 0;

protected:
    virtual void setTargetProperty(float value) = 0;
    virtual void stopTarget() = 0;

private:
    AXFloatInterpolator m_interpolator;
    float m_startValue;
    float m_endValue;
    bool m_stopTargetWhenComplete = false;
};
