#pragma once

namespace sg {

class SGPoint;

// Width and height in 32-bit floats.
class SGSize {
public:
    float width;
    float height;

    constexpr SGSize() : width(0.0f), height(0.0f) {}
    constexpr SGSize(float w, float h) : width(w), height(h) {}
    constexpr SGSize(const SGSize& other) = default;
    // (x, y).
    explicit SGSize(const SGPoint& point);

    SGSize& operator=(const SGSize& other) = default;
    SGSize operator*(float factor) const { return SGSize(width * factor, height * factor); }

    void setSize(float w, float h) {
        width = w;
        height = h;
    }
    // Both dimensions within FLT_EPSILON.
    bool equals(const SGSize& other) const;
};

} // namespace sg
