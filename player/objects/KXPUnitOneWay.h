#pragma once

#include <box2d/box2d.h>

// The one-way side test of a unit's collision shape: whether an object meeting the unit along a
// contact normal collides (true) or passes through (false). Vectors are in the unit body's frame.
class KXPUnitOneWay {
public:
    KXPUnitOneWay() = delete;

    // Components this close to 0 count as 0, and shorter vectors have no direction.
    static constexpr float kEpsilon = 1.1920929e-7f;
    // Half the open sector around the one-way direction (strict on both sides).
    static constexpr float kHalfSector = 1.570796f;

    // The angle brought into [-pi, pi); finite for every finite input.
    static float wrapAngle(float radians);
    // True for a zero one-way direction. The normal points from the unit towards the other object;
    // a zero normal is replaced by the other body's reversed velocity direction. True when neither
    // gives a direction (nothing to compare, so an ordinary collision). Otherwise true when the
    // wrapped angle between the normal and the direction is below a right angle.
    static bool isOpen(const b2Vec2& direction, const b2Vec2& normal, const b2Vec2& otherVelocity);
};
