#pragma once

#include <memory>

class b2World;
class KXModelObjectAssetUnit;
class KXPObjectAsset;
class KXPObjectAssetCharacter;

// Builds a character's bullet spawner in code from its "Bullet Animation": an obstacle showing the
// animation (with the character's damage when it has one) placed by a linear, non-colliding unit
// that spawns every 0.25 s while the shoot action is held.
class KXPCharacterBulletSpawner {
public:
    KXPCharacterBulletSpawner() = delete;

    // The unit model of the character's bullets; empty when the character has no bullet animation
    // with pieces.
    static std::shared_ptr<KXModelObjectAssetUnit> makeModel(const KXPObjectAssetCharacter& character);
    // The spawner as a child of the character (built in its world layer, with a body when it needs
    // one); null without a bullet model, without a world layer or when no unit can be made.
    static KXPObjectAsset* attach(KXPObjectAssetCharacter* character, b2World* world);
};
