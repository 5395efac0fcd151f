#pragma once

#include <box2d/box2d.h>

class KXPObjectAsset;
class KXPObjectAssetCharacter;

// The ground probe's ray callback: reports the nearest fixture of a game object under the
// character, ignoring sensors, fixtures without an object, the character itself and objects that
// are destroyed on collision (destroy kinds 1 and 3).
class KXPObjectAssetCharacterRaycastCallback : public b2RayCastCallback {
public:
    explicit KXPObjectAssetCharacterRaycastCallback(KXPObjectAssetCharacter* character) : character(character) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

    KXPObjectAsset* hit = nullptr;
    KXPObjectAssetCharacter* character = nullptr;
};
