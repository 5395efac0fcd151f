/*
 * Gives a character a child object that spawns bullets, described by the character's bullet
 * animation and its first damage component. makeModel assembles that description or takes it from
 * a process-wide cache, and attach turns it into a runtime object with a layer and a body and
 * hangs it on the character. Spawners of the same character asset and animation share one unit
 * model, so a change to it reaches all of them. The cache has no lock, so calls must stay on one
 * thread.
 */
#include "player/objects/KXPCharacterBulletSpawner.h"

#include <algorithm>
#include <vector>

#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/components/KXModelComponentDamage.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/resources/KXModelAnimation.h"
#include "engine/nodes/SGNode.h"
#include "player/objects/KXPObjectAssetCharacter.h"

namespace {

// A bullet model already built for a character asset; kept while that asset lives.
struct BulletModelEntry {
    // Weak, so that the cache does not keep the character asset alive; once it expires, the next
    // makeModel call that gets as far as the cache removes the entry.
    std::weak_ptr<KXModelAssetCharacter> asset;
    std::shared_ptr<KXModelObjectAssetUnit> unit;
};

// Never destroyed: models are not released during process exit.
std::vector<BulletModelEntry>& bulletModels()
{
    static auto* entries = new std::vector<BulletModelEntry>();
    return *entries;
}

} // namespace

std::shared_ptr<KXModelObjectAssetUnit> KXPCharacterBulletSpawner::makeModel(const KXPObjectAssetCharacter& character)
{
    const std::shared_ptr<KXModelObjectAssetCharacter> characterModel = character.characterModel();
    const std::shared_ptr<KXModelAnimation> bullets = characterModel ? characterModel->bulletAnimation() : nullptr;
    if (!bullets || bullets->objects().empty()) {
        return nullptr;
    }
    // Every build of the same character reuses its bullet model: building one registers a spawner
    // component with the model store.
    const std::shared_ptr<KXModelAssetCharacter> owner = characterModel->assetCharacter();
    std::vector<BulletModelEntry>& cache = bulletModels();
    cache.erase(std::remove_if(cache.begin(), cache.end(),
                               [](const BulletModelEntry& entry) { return entry.asset.expired(); }),
                cache.end());
    for (const BulletModelEntry& entry : cache) {
        const std::shared_ptr<KXModelAssetObstacle> obstacle = entry.unit->assetObstacle();
        // The animation is compared too, so a character asset that has been given another bullet
        // animation gets a new model instead of the old one.
        if (owner && entry.asset.lock() == owner && obstacle && obstacle->idleAnimation() == bullets) {
            // The depth is set again on each reuse because the character's order may differ from
            // the last time: a character at 5 puts it at 4.
            entry.unit->setZDepth(character.getZOrder() - 1);
            return entry.unit;
        }
    }
    std::shared_ptr<KXModelAssetObstacle> obstacle = KXModelAssetObstacle::create(bullets->name());
    const std::shared_ptr<KXModelObject>& first = bullets->objects().front();
    obstacle->setIdleSpriteContainer(first ? first->mainAnimation() : nullptr);
    obstacle->setIdleAnimation(bullets);
    if (const std::shared_ptr<KXModelAssetCharacter> asset = characterModel->assetCharacter()) {
        const std::vector<std::shared_ptr<KXModelComponentDamage>> damages = asset->children<KXModelComponentDamage>();
        if (!damages.empty()) {
            const std::shared_ptr<KXModelComponentDamage>& damage = damages.front();
            // Only the first damage component counts. The obstacle gets a copy of its values,
            // which leaves the character's own component where it is.
            std::shared_ptr<KXModelComponentDamage> copy = KXModelComponentDamage::create(damage->name());
            copy->setDamage(damage->damage());
            copy->setDamageDelay(damage->damageDelay());
            obstacle->addChild(copy, true);
        }
    }
    std::shared_ptr<KXModelObjectAssetUnit> unit = KXModelObjectAssetUnit::create(bullets->name());
    unit->setPosition(sg::SGPoint(0.0f, 0.0f));
    unit->setAsset(obstacle);
    unit->setZDepth(character.getZOrder() - 1);
    unit->setLinearVelocity(sg::SGPoint(60.0f, 0.0f));
    unit->setCollisionType("kNoCollision");
    unit->setDestroyType("kDestroyEnemyCollision");
    unit->setSpawnerEnabled(true);
    unit->setSpawnAction("kShootingSpawning");
    unit->setSpawnRate(0.25f);
    unit->setMovementType("kMovementLinear");
    // Without a character asset there is nothing to key an entry on, so such a model is built anew
    // on each call.
    if (owner) {
        cache.push_back(BulletModelEntry{owner, unit});
    }
    return unit;
}

KXPObjectAsset* KXPCharacterBulletSpawner::attach(KXPObjectAssetCharacter* character, b2World* world)
{
    if (!character || !character->worldLayer()) {
        return nullptr;
    }
    const std::shared_ptr<KXModelObjectAssetUnit> model = makeModel(*character);
    if (!model) {
        return nullptr;
    }
    KXPObjectAsset* spawner = KXPObjectAsset::createAsset(model);
    if (!spawner) {
        return nullptr;
    }
    sg::SGNode* layer = character->worldLayer();
    spawner->setSpawning(true);
    // The spawner joins the world layer first and gets its body there; only then does it move
    // under the character.
    layer->addChild(spawner, character->getZOrder() - 1);
    spawner->setWorldLayer(layer);
    spawner->createPhysicsBody(world, true);
    spawner->setType(KXPObjectTypeCharacter);
    // Removal drops the layer's reference, so this one keeps the spawner alive until the character
    // has taken its own. Passing false moves it without the engine's cleanup.
    spawner->retain();
    spawner->removeFromParentAndCleanup(false);
    character->addChild(spawner);
    spawner->release();
    // The caller gets a borrowed pointer, kept alive by the character's child list.
    return spawner;
}
