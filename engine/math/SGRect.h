#pragma once

#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"

namespace sg {

// Origin and size; negative sizes are kept as they are (only unionWithRect normalises them).
class SGRect {
public:
    SGPoint origin;
    SGSize size;

    constexpr SGRect() = default;
    constexpr SGRect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr SGRect(const SGRect& other) = default;

    SGRect& operator=(const SGRect& other) = default;

    void setRect(float x, float y, float width, float height);
    // All four fields within FLT_EPSILON.
    bool equals(const SGRect& other) const;

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    // Edges included.
    bool containsPoint(const SGPoint& point) const;
    // Touching edges count as intersecting.
    bool intersectsRect(const SGRect& rect) const;
    // Smallest rectangle holding both, with negative sizes normalised.
    SGRect unionWithRect(const SGRect& rect) const;
};

} // namespace sg
