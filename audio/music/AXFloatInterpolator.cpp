/*
 * Turns progress t into a value between two ends along the chosen curve and remembers it for
 * lastValue.
 */
#include "audio/music/AXFloatInterpolator.h"

#include <cmath>

float AXFloatInterpolator::interpolate(float t)
{
    // Returning the end itself matters for the exponential rise, whose formula at t = 1 gives 1 -
    // 0.001, or 0.999 of the way.
    if (t >= 1.0f) {
        m_lastValue = m_end;
        return m_end;
    }
    float value = 0.0f;
    switch (m_type) {
    case kIT_Linear:
        value = m_start + (m_end - m_start) * t;
        break;
    case kIT_SCurve:
        value = m_start + (m_end - m_start) * (t * t * (3.0f - 2.0f * t));
        break;
    case kIT_Exponential:
        if (m_end > m_start) {
            const float delta = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
            value = m_start + (m_end - m_start) * delta;
        } else {
            value = m_start + (1.0f - std::pow(2.0f, -10.0f * t)) * (m_end - m_start);
        }
        break;
    default:
        value = 0.0f;
        break;
    }
    m_lastValue = value;
    return value;
}
