/*
 * Narrows a light's ray to its nearest solid shadow caster: returning the fraction clips the ray
 * there, while -1 skips the fixture and leaves the ray's length alone.
 */
#include "player/objects/KXLightFixturesRaycastCallback.h"

#include "player/objects/KXPObjectAsset.h"

float KXLightFixturesRaycastCallback::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                                                   float fraction)
{
    (void)normal;
    auto* object = reinterpret_cast<KXPObjectAsset*>(fixture->GetUserData().pointer);
    if (object && object->castsShadow() && !fixture->IsSensor()) {
        m_hit = true;
        m_hitPoint = point;
        return fraction;
    }
    return -1.0f;
}
