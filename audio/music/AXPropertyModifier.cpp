/*
 * Drives a target's property through an interpolator, leaving the access and the stop action to
 * overrides.
 */
#include "audio/music/AXPropertyModifier.h"

AXPropertyModifier::AXPropertyModifier(int interpolationType, float startValue, float endValue)
    : m_interpolator(interpolationType, startValue, endValue), m_startValue(startValue), m_endValue(endValue)
{
}

void AXPropertyModifier::modify(float t)
{
    if (t < 1.0f) {
        setTargetProperty(m_interpolator.interpolate(t));
        return;
    }
    // Bypasses the interpolator, so its lastValue stays at the last step below 1.
    setTargetProperty(m_endValue);
    if (m_stopTargetWhenComplete) {
        stopTarget();
    }
}

void AXPropertyModifier::setStartValue(float value)
{
    m_startValue = value;
    m_interpolator.setStart(value);
}

// Both copies change together: the interpolator uses one below t = 1, modify the other from there
// on.
void AXPropertyModifier::setEndValue(float value)
{
    m_endValue = value;
    m_interpolator.setEnd(value);
}
