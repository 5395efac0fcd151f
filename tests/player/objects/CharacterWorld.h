#pragma once

#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "audio/sound/KXSound.h"
#include "description/attributes/KXBaseAttributeAnimation.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGPoolManager.h"
#include "engine/nodes/SGNode.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXComponent.h"
#include "player/objects/KXComponentHealth.h"
#include "player/objects/KXPContactListener.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/objects/KXPInputController.h"
#include "tools/sample_game/lib/SampleGame.h"

namespace character_test {

constexpr float kStep = 1.0f / 60.0f;

template <class T>
std::shared_ptr<T> named(const std::string& name)
{
    for (const auto& model : KXModelController::shared()->getModels<T>()) {
        if (model->name() == name) {
            return model;
        }
    }
    return nullptr;
}

// Records every state its owner enters.
class StateProbe : public KXComponent {
public:
    void stateChanged() override { states.push_back(owner()->getState()); }
    std::vector<int> states;
};

// The sample game's models in the store, the scene's gameplay values, a real world with the scene's
// gravity and the contact listener, a world layer holding the objects and the scene's input
// controller. A frame updates the objects, steps the world at 1/60 and flushes what was kept from
// inside the step, as the game scene does.
class CharacterWorld {
public:
    void setUp()
    {
        kxsample::SampleGame::build();
        KXPObjectAsset::resetHooks();
        KXPObjectAsset::setComponentFactory(&KXComponent::create);
        KXPObjectAsset::setHealthDamageHook(
            [](KXComponentHealth* health, int amount, float delay) { health->damage(amount, delay); });
        KXPObjectAssetCharacter::registerAssetClass();
        KXPInputController::purge();
        controller = new KXPInputController();
        settings = KXPGameplaySettings::shared();
        settings->loadFromScene(named<KXModelScreenScene>("World1"));
        settings->setCurrentGameSpeed(0.0f);
        const sg::SGPoint gravity = settings->gravity();
        world = std::make_unique<b2World>(b2Vec2(gravity.x, gravity.y));
        world->SetContactListener(&listener);
        layer = new sg::SGNode();
        KXPPhysicsGuard::resetViolations();
    }

    void tearDown()
    {
        layer->removeAllChildrenWithCleanup(true);
        KXPInputController::purge();
        sg::SGPoolManager::sharedPoolManager()->pop();
        layer->release();
        KXPPhysicsGuard::forgetWorld(world.get());
        world.reset();
        KXPObjectAsset::resetHooks();
        // Sounds that delete themselves when done never finish on the null device and the frame's
        // reclaimer does not run here: they go with the test.
        // One at a time: stopping one runs the engine's update, where another may finish and go.
        while (!KXSound::liveSounds().empty()) {
            delete KXSound::liveSounds().front();
        }
        KXModelController::shared()->clear();
    }

    // The sample runner's character asset.
    static std::shared_ptr<KXModelAssetCharacter> runnerAsset() { return named<KXModelAssetCharacter>("Runner"); }

    // Gives the runner a death animation showing its own pictures, so that it stays dying.
    static void giveRunnerDeathAnimation()
    {
        auto* attribute = dynamic_cast<KXBaseAttributeAnimation*>(runnerAsset()->attribute("Defeated Animation"));
        ASSERT_NE(attribute, nullptr);
        attribute->setSpriteContainer(named<KXModelSpriteContainer>("Runner"));
    }

    // Puts a made object in the layer and gives it its body; null stays null.
    KXPObjectAsset* place(KXPObjectAsset* made)
    {
        if (!made) {
            return nullptr;
        }
        layer->addChild(made, made->getModel()->zDepth());
        made->setWorldLayer(layer);
        made->createPhysicsBody(world.get(), false);
        return made;
    }

    // The sample's "Hero" made by the factory (which hands it to the controller), optionally moved.
    KXPObjectAssetCharacter* placeHero(const sg::SGPoint* at = nullptr)
    {
        auto model = named<KXModelObjectAssetCharacter>("Hero");
        EXPECT_TRUE(model);
        auto* hero = dynamic_cast<KXPObjectAssetCharacter*>(KXPObjectAsset::createAsset(model));
        EXPECT_TRUE(hero);
        if (hero && at) {
            hero->setPosition(*at);
        }
        return static_cast<KXPObjectAssetCharacter*>(place(hero));
    }

    // A unit of the sample game as the level builder sets it from its model (kinds from its
    // collision, destroy and object types; it hurts what touches it), optionally moved.
    KXPObjectAsset* placeUnit(const std::string& name, const sg::SGPoint* at = nullptr)
    {
        auto model = named<KXModelObjectAssetUnit>(name);
        EXPECT_TRUE(model) << name;
        if (!model) {
            return nullptr;
        }
        KXPObjectAsset* unit = KXPObjectAsset::create(model);
        if (at) {
            unit->setPosition(*at);
        }
        unit->setType(KXPObjectTypeUnit);
        unit->setCollisionKind(model->collisionType() == "kCharacterCollision" ? kCharacterCollision : kNoCollision);
        const std::string destroy = model->destroyType();
        unit->setDestroyKind(destroy == "kDestroyCollision"        ? kDestroyCollision
                             : destroy == "kDestroyEnemyCollision" ? kDestroyEnemyCollision
                             : destroy == "kDestroyAllCollision"   ? kDestroyAllCollision
                                                                   : kDestroyNo);
        const std::string type = model->objectType();
        unit->setObjectType(type == "kPlatformObjectType"     ? kPlatformObjectType
                            : type == "kEnemyObjectType"      ? kEnemyObjectType
                            : type == "kDecorationObjectType" ? kDecorationObjectType
                                                              : 0);
        unit->addListener(KXPAssetListenerOnContact, unit, [](KXPObjectAsset* self, KXPObjectAsset* other) {
            KXPObjectAsset::applyDamage(self, other);
        });
        return place(unit);
    }

    void frame()
    {
        sg::SGArray* children = layer->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i) {
            static_cast<sg::SGNode*>(children->objectAtIndex(i))->update(kStep);
        }
        world->Step(kStep, 6, 6);
        KXPPhysicsGuard::flush(world.get());
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }

    // Runs frames until the condition holds; the frames it took, or -1 when they ran out.
    template <class Condition>
    int runUntil(Condition condition, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (condition()) {
                return i;
            }
            frame();
        }
        return condition() ? limit : -1;
    }

    KXPInputController* controller = nullptr;
    KXPGameplaySettings* settings = nullptr;
    std::unique_ptr<b2World> world;
    KXPContactListener listener;
    sg::SGNode* layer = nullptr;
};

} // namespace character_test
