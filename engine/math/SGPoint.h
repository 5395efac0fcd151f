#pragma once

namespace sg {

class SGSize;

// 2D point or vector of 32-bit floats.
class SGPoint {
public:
    float x;
    float y;

    constexpr SGPoint() : x(0.0f), y(0.0f) {}
    constexpr SGPoint(float px, float py) : x(px), y(py) {}
    constexpr SGPoint(const SGPoint& other) = default;
    // (width, height).
    explicit SGPoint(const SGSize& size);

    SGPoint& operator=(const SGPoint& other) = default;
    SGPoint operator+(const SGPoint& right) const { return SGPoint(x + right.x, y + right.y); }
    SGPoint operator-(const SGPoint& right) const { return SGPoint(x - right.x, y - right.y); }
    SGPoint operator*(float factor) const { return SGPoint(x * factor, y * factor); }
    SGPoint operator/(float divisor) const { return SGPoint(x / divisor, y / divisor); }

    void setPoint(float px, float py) {
        x = px;
        y = py;
    }
    // Both coordinates differ by less than FLT_EPSILON.
    bool equals(const SGPoint& other) const;
    // Both coordinates of other lie within variance of this point, bounds included.
    bool fuzzyEquals(const SGPoint& other, float variance) const;
    // Signed angle in radians from this vector to other (both normalised); 0 below FLT_EPSILON.
    float getAngle(const SGPoint& other) const;
    // This point rotated around pivot by angle radians.
    SGPoint rotateByAngle(const SGPoint& pivot, float angle) const;
};

} // namespace sg
