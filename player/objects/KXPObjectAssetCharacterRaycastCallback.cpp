/*
 * Filters what a ground-probe ray meets and shortens the ray at an accepted fixture, leaving the
 * nearest object in hit.
 */
#include "player/objects/KXPObjectAssetCharacterRaycastCallback.h"

#include "player/objects/KXPObjectAssetCharacter.h"

float KXPObjectAssetCharacterRaycastCallback::ReportFixture(b2Fixture* fixture, const b2Vec2& point,
                                                            const b2Vec2& normal, float fraction)
{
    (void)point;
    (void)normal;
    if (!fixture || fixture->IsSensor()) {
        // Minus one tells Box2D to ignore this fixture and continue.
        return -1.0f;
    }
    auto* object = reinterpret_cast<KXPObjectAsset*>(fixture->GetUserData().pointer);
    if (!object || object == character) {
        return -1.0f;
    }
    if (object->destroyKind() == kDestroyCollision || object->destroyKind() == kDestroyAllCollision) {
        return -1.0f;
    }
    hit = object;
    // Box2D reports fixtures unordered; clipping here excludes farther ones afterwards.
    return fraction;
}
