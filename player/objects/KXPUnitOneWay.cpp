/*
 * Decides a contact by comparing the headings of two vectors. isOpen() first settles the cases
 * without a usable direction, then takes both angles and lets wrapAngle() reduce their difference
 * before the sector test.
 */
#include "player/objects/KXPUnitOneWay.h"

#include <cmath>

namespace {

constexpr float kOneWayPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

} // namespace

float KXPUnitOneWay::wrapAngle(float radians)
{
    if (!std::isfinite(radians)) {
        return radians;
    }
    // fmod keeps the sign of its dividend, so a negative remainder is lifted by one turn: -3pi/2
    // becomes -pi/2, then 3pi/2, and returns as pi/2.
    float wrapped = std::fmod(radians + kOneWayPi, kTwoPi);
    if (wrapped < 0.0f) {
        wrapped += kTwoPi;
    }
    return wrapped - kOneWayPi;
}

bool KXPUnitOneWay::isOpen(const b2Vec2& direction, const b2Vec2& normal, const b2Vec2& otherVelocity)
{
    b2Vec2 d = direction;
    if (d.Length() == 0.0f) {
        return true;
    }
    if (std::fabs(d.x) < kEpsilon) {
        d.x = 0.0f;
    }
    if (std::fabs(d.y) < kEpsilon) {
        d.y = 0.0f;
    }
    if (d.x == 0.0f && d.y == 0.0f) {
        return true;
    }
    b2Vec2 n = normal;
    if (n.Length() == 0.0f) {
        const float speed = otherVelocity.Length();
        // A body at rest gives no direction: nothing to divide by, an ordinary collision.
        if (!(speed >= kEpsilon)) {
            return true;
        }
        n = b2Vec2(-otherVelocity.x / speed, -otherVelocity.y / speed);
    }
    const float a = std::atan2(d.y, d.x);
    const float b = std::atan2(n.y, n.x);
    // Without the wrap, headings of 170 and -170 degrees would differ by 340 instead of 20 and
    // wrongly count as closed.
    return std::fabs(wrapAngle(b - a)) < kHalfSector;
}
