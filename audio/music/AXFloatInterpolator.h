#pragma once

// A value ramp from start to end over t in 0..1: type 0 linear, 1 smoothstep (3 - 2t)t^2, 2
// exponential (rising: start + (end - start)(2^(10(t - 1)) - 0.001), start itself at t = 0; falling:
// start + (1 - 2^(-10t))(end - start)); any other type gives 0. t >= 1 gives the end value.
class AXFloatInterpolator {
public:
    enum InterpolationType { kIT_Linear = 0, kIT_SCurve = 1, kIT_Exponential = 2 };

    AXFloatInterpolator(int type, float start, float end) : m_start(start), m_end(end), m_type(type) {}

    float interpolate(float t);

    float start() const { return m_start; }
    void setStart(float start) { m_start = start; }
    float end() const { return m_end; }
    void setEnd(float end) { m_end = end; }
    int interpolationType() const { return m_type; }
    void setInterpolationType(int type) { m_type = type; }
    // The value of the last interpolate.
    float lastValue() const { return m_lastValue; }

private:
    float m_start;
    float m_end;
    float m_lastValue = 0.0f;
    int m_type;
};
