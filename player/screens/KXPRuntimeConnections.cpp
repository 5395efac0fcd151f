#include "player/screens/KXPRuntimeConnections.h"

#include "audio/sound/KXSoundMuteFlags.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/objects/KXModelObjectFlag.h"
#include "description/models/objects/KXModelObjectLight.h"
#include "description/models/objects/KXModelObjectLogic.h"
#include "description/models/objects/KXModelObjectMirror.h"
#include "description/models/objects/KXModelObjectParticles.h"
#include "description/models/objects/KXModelObjectTeleport.h"
#include "description/models/objects/KXModelObjectTrail.h"
#include "description/models/screens/KXBaseModelScreen.h"
#include "player/objects/KXObjectModelHolder.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInputKeyTarget.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPLevelObjectScene.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPObjectAssetMirror.h"
#include "player/objects/KXPObjectAssetPowerup.h"
#include "player/objects/KXPObjectAssetUnit.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"

namespace {

// The game scene the screens controller shows now; null on an interface screen.
KXPScreenScene* currentGameScene()
{
    return KXPScreensController::shared()->currentSceneLayer();
}

// The game scene a node plays in: the one above it, else the current one.
KXPScreenScene* gameSceneOf(sg::SGNode* node)
{
    KXPScreenScene* scene = KXPScreenScene::sceneAbove(node);
    return scene != nullptr ? scene : currentGameScene();
}

// The interface values with the start section the screens controller keeps.
class ScreensInterfaceValues : public KXPInterfaceValues {
public:
    std::uint32_t startSectionId() const override
    {
        const int id = KXPScreensController::shared()->startSectionId();
        return id > 0 ? static_cast<std::uint32_t>(id) : 0u;
    }
};

ScreensInterfaceValues& screensValues()
{
    static ScreensInterfaceValues values;
    return values;
}

void installUnitHooks()
{
    KXPObjectAssetUnit::Hooks hooks;
    hooks.addActionObject = [](KXPObjectAssetUnit* unit, int code) {
        if (KXPInputController* controller = KXPInputController::current()) {
            controller->addActionObject(unit, code);
        }
    };
    hooks.removeActionObject = [](KXPObjectAssetUnit* unit) {
        if (KXPInputController* controller = KXPInputController::current()) {
            controller->removeActionObject(unit);
        }
    };
    hooks.sceneWorld = []() -> b2World* {
        KXPScreenScene* scene = currentGameScene();
        return scene != nullptr ? scene->world() : nullptr;
    };
    hooks.placeSpawned = [](KXPObjectAssetUnit* copy, KXPObjectAssetUnit* spawner) {
        if (KXPScreenScene* scene = gameSceneOf(spawner)) {
            scene->placeSpawnedObject(copy, spawner);
        }
    };
    KXPObjectAssetUnit::setHooks(hooks);
}

void installCharacterHooks()
{
    // The controller's part (removed, shoot released) comes with its object hooks.
    KXPInputController::installObjectHooks();
    KXPObjectAssetCharacter::Hooks hooks = KXPObjectAssetCharacter::hooks();
    hooks.deathCamera = [](float flash, float shake) {
        if (KXPScreenScene* scene = currentGameScene()) {
            scene->flash(flash);
            scene->shake(shake);
        }
    };
    KXPObjectAssetCharacter::setHooks(hooks);
}

void installAnimationSources()
{
    KXPAnimationObject::setAssetFactory([](const std::shared_ptr<KXModelObject>& piece) -> KXPObject* {
        return KXPObjectAsset::createAsset(piece);
    });
    KXPAnimationObject::setSceneCameraSource([]() -> sg::SGNode* {
        KXPScreenScene* scene = currentGameScene();
        return scene != nullptr ? scene->camera() : nullptr;
    });
    KXPAnimationObject::setSceneWorldSource([]() -> b2World* {
        KXPScreenScene* scene = currentGameScene();
        return scene != nullptr ? scene->world() : nullptr;
    });
}

} // namespace

namespace KXPRuntimeConnections {

void install()
{
    // Asset classes with the mirrors', level objects' and powerups' scene links, known before the
    // first game scene is built.
    KXPScreenScene::registerAssetClasses();
    // Node builders and button kinds of the screens, with the selector's unlock hook.
    KXPScreen::registerObjectKinds();
    installUnitHooks();
    installCharacterHooks();
    installAnimationSources();
    KXPObject::setCameraLayerTest(&KXPGameFieldCamera::isCamera);
    KXPInputController::setSenderModelIdHook(&KXObjectModelHolder::modelIdOf);
    KXPInterfaceValues::setShared(&screensValues());
}

std::vector<Connection> connections()
{
    const KXPObjectAssetUnit::Hooks& unit = KXPObjectAssetUnit::hooks();
    const KXPObjectAssetCharacter::Hooks& character = KXPObjectAssetCharacter::hooks();
    bool assetClasses = true;
    for (KXTypeId type : {KXModelObjectAssetCharacter::staticType(), KXModelObjectAssetUnit::staticType(),
                          KXModelObjectAssetPowerup::staticType(), KXModelObjectParticles::staticType(),
                          KXModelObjectLight::staticType(), KXModelObjectTrail::staticType(),
                          KXModelObjectFlag::staticType(), KXModelObjectMirror::staticType(),
                          KXModelObjectLogic::staticType(), KXModelObjectTeleport::staticType()}) {
        assetClasses = assetClasses && KXPObjectAsset::hasAssetClass(type);
    }
    return {
        {"KXPObjectAsset::registerAssetClass", assetClasses},
        {"KXPObjectAsset::setActiveCharacterTest", KXPObjectAsset::controllerHooksInstalled()},
        {"KXPObjectAsset::setTrackedPointSource", KXPObjectAsset::controllerHooksInstalled()},
        {"KXPObjectAsset::setCharacterCreatedHook", KXPObjectAsset::controllerHooksInstalled()},
        {"KXPObjectAssetUnit::setHooks",
         unit.addActionObject && unit.removeActionObject && unit.sceneWorld && unit.placeSpawned},
        {"KXPObjectAssetCharacter::setHooks", character.removed && character.releaseShoot && character.deathCamera},
        {"KXPObjectAssetMirror::setGoneHook", KXPObjectAssetMirror::hasGoneHook()},
        {"KXPObjectAssetPowerup::setSceneSource", static_cast<bool>(KXPObjectAssetPowerup::sceneSource())},
        {"KXPLevelObjectScene::setSource", KXPLevelObjectScene::hasSource()},
        {"KXPAnimationObject::setAssetFactory", static_cast<bool>(KXPAnimationObject::assetFactory())},
        {"KXPAnimationObject::setSceneCameraSource", static_cast<bool>(KXPAnimationObject::sceneCameraSource())},
        {"KXPAnimationObject::setSceneWorldSource", static_cast<bool>(KXPAnimationObject::sceneWorldSource())},
        {"KXPObject::setCameraLayerTest", KXPObject::cameraLayerTest() != nullptr},
        {"KXPInputController::setSenderModelIdHook", KXPInputController::senderModelIdHook() != nullptr},
        {"KXPInputController::setKeyTargetHook", KXPInputController::keyTargetHook() != nullptr},
        {"KXPInterfaceValues::setShared", KXPInterfaceValues::shared() == &screensValues()},
        {"KXPScreenScene::setNavigation", KXPScreenScene::navigation() != nullptr},
        {"KXPCurrentSceneName::setQuery", KXPCurrentSceneName::hasQuery()},
        {"KXPScreenUi::setLoadingStepHook", KXPScreenUi::hasLoadingStepHook()},
        {"KXPScreenUi::setSelectorUnlockHook", KXPScreenUi::hasSelectorUnlockHook()},
        {"KXBaseModelScreen::setRemoveAdsQuery", KXBaseModelScreen::hasRemoveAdsQuery()},
        {"KXSoundMuteFlags::install", KXSoundMuteFlags::isInstalled()},
    };
}

} // namespace KXPRuntimeConnections
