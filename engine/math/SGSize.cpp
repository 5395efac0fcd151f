/*
 * Converts a point to a size and compares sizes per dimension, where a difference of exactly
 * FLT_EPSILON already counts as unequal.
 */
#include "engine/math/SGSize.h"

#include <cfloat>
#include <cmath>

#include "engine/math/SGPoint.h"

namespace sg {

SGSize::SGSize(const SGPoint& point) : width(point.x), height(point.y) {}

bool SGSize::equals(const SGSize& other) const {
    return std::fabs(width - other.width) < FLT_EPSILON && std::fabs(height - other.height) < FLT_EPSILON;
}

} // namespace sg
