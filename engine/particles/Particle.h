#pragma once

#include <cstdint>

#include "engine/math/SGPoint.h"
#include "engine/base/SGTypes.h"

namespace sg {

// One particle of a particle system. Positions are relative to the emission origin; rates are per
// second. The gravity fields are used in gravity mode, the angle and radius fields in radius mode.
struct Particle {
    SGPoint position;
    // Emission origin at birth (free and relative position types).
    SGPoint startPosition;
    sgColor4F color;
    sgColor4F deltaColor;
    // Side length in points.
    float size;
    float deltaSize;
    // Degrees, clockwise.
    float rotation;
    float deltaRotation;
    // Seconds left; dead at 0 or below.
    float timeToLive;
    // Slot in a shared batch atlas; unused.
    std::uint32_t atlasIndex;
    // Gravity mode: velocity in points per second.
    SGPoint direction;
    float radialAccel;
    float tangentialAccel;
    // Radius mode: radians.
    float angle;
    float deltaAngle;
    float radius;
    float deltaRadius;
};

}  // namespace sg
