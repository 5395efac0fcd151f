/*
 * Filters a light's box query down to shadow-casting fixtures; once 80 are held, later ones are
 * passed over.
 */
#include "player/objects/KXLightFixturesQueryCallback.h"

#include "player/objects/KXPObjectAsset.h"

bool KXLightFixturesQueryCallback::ReportFixture(b2Fixture* fixture)
{
    auto* object = reinterpret_cast<KXPObjectAsset*>(fixture->GetUserData().pointer);
    if (object && object->castsShadow() && m_fixtures.size() < kMaxFixtures) {
        m_fixtures.push_back(fixture);
    }
    return true;
}
