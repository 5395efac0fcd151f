#pragma once

#include <box2d/box2d.h>

// Ray of a light: clipped at every fixture that casts shadows and is not a sensor, so the nearest
// such hit wins; other fixtures are ignored.
class KXLightFixturesRaycastCallback : public b2RayCastCallback {
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

    bool hit() const { return m_hit; }
    const b2Vec2& hitPoint() const { return m_hitPoint; }

private:
    bool m_hit = false;
    b2Vec2 m_hitPoint{0.0f, 0.0f};
};
