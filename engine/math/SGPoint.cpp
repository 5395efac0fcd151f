/*
 * Compares, measures and rotates points, using an absolute FLT_EPSILON tolerance for equality and
 * pointNormalize for angles.
 */
#include "engine/math/SGPoint.h"

#include <cfloat>
#include <cmath>

#include "engine/math/SGGeometry.h"
#include "engine/math/SGSize.h"

namespace sg {

SGPoint::SGPoint(const SGSize& size) : x(size.width), y(size.height) {}

bool SGPoint::equals(const SGPoint& other) const {
    return std::fabs(x - other.x) < FLT_EPSILON && std::fabs(y - other.y) < FLT_EPSILON;
}

bool SGPoint::fuzzyEquals(const SGPoint& other, float variance) const {
    return x - variance <= other.x && other.x <= x + variance && y - variance <= other.y && other.y <= y + variance;
}

float SGPoint::getAngle(const SGPoint& other) const {
    SGPoint a = pointNormalize(*this);
    SGPoint b = pointNormalize(other);
    // Cross product over dot product gives the signed angle: from (1,0) to (0,1) they are 1 and 0,
    // so the result is pi/2. A zero vector counts as (1,0), because pointNormalize returns that
    // for it.
    float angle = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
    if (std::fabs(angle) < FLT_EPSILON) {
        return 0.0f;
    }
    return angle;
}

SGPoint SGPoint::rotateByAngle(const SGPoint& pivot, float angle) const {
    float c = std::cos(angle);
    float s = std::sin(angle);
    float dx = x - pivot.x;
    float dy = y - pivot.y;
    return SGPoint(pivot.x + c * dx - s * dy, pivot.y + s * dx + c * dy);
}

} // namespace sg
