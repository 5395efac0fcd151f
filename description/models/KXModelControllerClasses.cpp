/*
 * Fills the model controller's class table, pairing each model class name with a factory that
 * builds a default instance. The macro turns one class token into both the name string and a
 * capture-free lambda calling that class's create(), so the two cannot drift apart. Registering a
 * class builds no model by itself; create() runs when the factory is called. The sequence of calls
 * matters because the loader walks the classes in that order. The headers above are needed in
 * full, since each lambda calls a static method and converts its result to the factory's common
 * result type.
 */
#include "description/store/KXModelController.h"

#include "description/models/KXModelGeneralSettings.h"
#include "description/models/assets/KXModelAsset.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/assets/KXModelAssetPowerup.h"
#include "description/models/components/KXModelComponentCharacterGameplaySettings.h"
#include "description/models/components/KXModelComponentCharacterIcon.h"
#include "description/models/components/KXModelComponentDamage.h"
#include "description/models/components/KXModelComponentDeletionThreshold.h"
#include "description/models/components/KXModelComponentForcedMovement.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/components/KXModelComponentIsoJump.h"
#include "description/models/components/KXModelComponentMotor.h"
#include "description/models/components/KXModelComponentMove.h"
#include "description/models/components/KXModelComponentRotationMapper.h"
#include "description/models/components/KXModelComponentScore.h"
#include "description/models/components/KXModelComponentSlide.h"
#include "description/models/components/KXModelComponentSpawner.h"
#include "description/models/components/KXModelComponentWakeup.h"
#include "description/models/objects/KXModelLinker.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/objects/KXModelObjectAccelerometer.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/objects/KXModelObjectBackground.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXModelObjectButtonCharacterUnlock.h"
#include "description/models/objects/KXModelObjectButtonControl.h"
#include "description/models/objects/KXModelObjectButtonFacebook.h"
#include "description/models/objects/KXModelObjectButtonPowerup.h"
#include "description/models/objects/KXModelObjectButtonPurchase.h"
#include "description/models/objects/KXModelObjectButtonSoundControl.h"
#include "description/models/objects/KXModelObjectButtonSwitch.h"
#include "description/models/objects/KXModelObjectButtonUrl.h"
#include "description/models/objects/KXModelObjectCharacterSelector.h"
#include "description/models/objects/KXModelObjectEventObserver.h"
#include "description/models/objects/KXModelObjectFlag.h"
#include "description/models/objects/KXModelObjectGatekeeper.h"
#include "description/models/objects/KXModelObjectGroup.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/objects/KXModelObjectInstance.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLight.h"
#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "description/models/objects/KXModelObjectLockButton.h"
#include "description/models/objects/KXModelObjectLogic.h"
#include "description/models/objects/KXModelObjectManipulator.h"
#include "description/models/objects/KXModelObjectMirror.h"
#include "description/models/objects/KXModelObjectParticles.h"
#include "description/models/objects/KXModelObjectParticlesEmitter.h"
#include "description/models/objects/KXModelObjectPath.h"
#include "description/models/objects/KXModelObjectScreenJump.h"
#include "description/models/objects/KXModelObjectSwipeControl.h"
#include "description/models/objects/KXModelObjectTeleport.h"
#include "description/models/objects/KXModelObjectTrail.h"
#include "description/models/objects/KXModelObjectUnlocker.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelAtlas.h"
#include "description/models/resources/KXModelFont.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSprite.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "description/models/screens/KXNodeUIStart.h"
#include "description/models/shapes/KXModelCircle.h"
#include "description/models/shapes/KXModelPolygon.h"

// One entry per class: the class name and its create() factory.
#define KX_REGISTER_MODEL_CLASS(Class) registerClass(#Class, [] { return KXModelController::Factory::result_type(Class::create()); })

// Every registered class in registration order (the settings first); the loader walks this order.
void KXModelController::registerClasses()
{
    // The settings must stay at the head, so that the loader reaches them before any other class.
    // Like every entry, this one needs a create() callable without arguments.
    KX_REGISTER_MODEL_CLASS(KXModelGeneralSettings);
    // Expands to registerClass("KXModelSprite", ...) with a lambda returning
    // KXModelSprite::create() converted to Factory::result_type. The string is the token exactly
    // as written, so renaming a class also changes the name it is registered under, and data that
    // refers to the old name would no longer find it.
    KX_REGISTER_MODEL_CLASS(KXModelSprite);
    KX_REGISTER_MODEL_CLASS(KXModelSound);
    KX_REGISTER_MODEL_CLASS(KXModelFont);
    // The shapes follow sprites, sounds and fonts and come before the sprite container, animation
    // and atlas entries. This differs from the order of the includes, which has no effect on
    // loading.
    KX_REGISTER_MODEL_CLASS(KXModelPolygon);
    KX_REGISTER_MODEL_CLASS(KXModelCircle);
    KX_REGISTER_MODEL_CLASS(KXModelSpriteContainer);
    KX_REGISTER_MODEL_CLASS(KXModelAnimation);
    KX_REGISTER_MODEL_CLASS(KXModelAtlas);
    // From here the loader has already passed the resource and shape classes. Moving an asset
    // entry above them would change what has been visited by the time assets are handled.
    KX_REGISTER_MODEL_CLASS(KXModelAsset);
    KX_REGISTER_MODEL_CLASS(KXModelAssetCharacter);
    KX_REGISTER_MODEL_CLASS(KXModelAssetObstacle);
    KX_REGISTER_MODEL_CLASS(KXModelAssetPowerup);
    // The object entries form the longest run and come after all the asset entries. A new object
    // class needs its header included above and a line in this run; without the line, this
    // function gives the controller no factory for it.
    KX_REGISTER_MODEL_CLASS(KXModelLinker);
    KX_REGISTER_MODEL_CLASS(KXModelObject);
    KX_REGISTER_MODEL_CLASS(KXModelObjectAccelerometer);
    KX_REGISTER_MODEL_CLASS(KXModelObjectAsset);
    KX_REGISTER_MODEL_CLASS(KXModelObjectAssetCharacter);
    KX_REGISTER_MODEL_CLASS(KXModelObjectAssetPowerup);
    KX_REGISTER_MODEL_CLASS(KXModelObjectAssetUnit);
    KX_REGISTER_MODEL_CLASS(KXModelObjectBackground);
    // The lambda in the macro also settles which create() is meant: classes built with
    // KX_MODEL_IDENTITY have three overloads, and the empty argument list picks the one using the
    // default display name. A plain pointer to create would be ambiguous.
    KX_REGISTER_MODEL_CLASS(KXModelObjectButton);
    KX_REGISTER_MODEL_CLASS(KXModelObjectButtonCharacterUnlock);
    KX_REGISTER_MODEL_CLASS(KXModelObjectButtonControl);
    KX_REGISTER_MODEL_CLASS(KXModelObjectButtonFacebook);
    KX_REGISTER_MODEL_CLASS(KXModelObjectButtonPowerup);
    KX_REGISTER_MODEL_CLASS(KXModelObjectButtonPurchase);
    KX_REGISTER_MODEL_CLASS(KXModelObjectButtonSoundControl);
    KX_REGISTER_MODEL_CLASS(KXModelObjectButtonSwitch);
    KX_REGISTER_MODEL_CLASS(KXModelObjectButtonUrl);
    KX_REGISTER_MODEL_CLASS(KXModelObjectCharacterSelector);
    KX_REGISTER_MODEL_CLASS(KXModelObjectEventObserver);
    KX_REGISTER_MODEL_CLASS(KXModelObjectFlag);
    KX_REGISTER_MODEL_CLASS(KXModelObjectGatekeeper);
    KX_REGISTER_MODEL_CLASS(KXModelObjectGroup);
    KX_REGISTER_MODEL_CLASS(KXModelObjectImage);
    KX_REGISTER_MODEL_CLASS(KXModelObjectInstance);
    KX_REGISTER_MODEL_CLASS(KXModelObjectLight);
    KX_REGISTER_MODEL_CLASS(KXModelObjectLoadingBar);
    KX_REGISTER_MODEL_CLASS(KXModelObjectLockButton);
    KX_REGISTER_MODEL_CLASS(KXModelObjectLogic);
    KX_REGISTER_MODEL_CLASS(KXModelObjectManipulator);
    KX_REGISTER_MODEL_CLASS(KXModelObjectMirror);
    KX_REGISTER_MODEL_CLASS(KXModelObjectParticles);
    KX_REGISTER_MODEL_CLASS(KXModelObjectParticlesEmitter);
    KX_REGISTER_MODEL_CLASS(KXModelObjectPath);
    KX_REGISTER_MODEL_CLASS(KXModelObjectScreenJump);
    KX_REGISTER_MODEL_CLASS(KXModelObjectSwipeControl);
    KX_REGISTER_MODEL_CLASS(KXModelObjectTeleport);
    KX_REGISTER_MODEL_CLASS(KXModelObjectTrail);
    KX_REGISTER_MODEL_CLASS(KXModelObjectUnlocker);
    // Labels come last among the objects rather than between KXModelObjectInstance and
    // KXModelObjectLight, where the alphabet would put them. Sorting this list would make the
    // loader visit them earlier.
    KX_REGISTER_MODEL_CLASS(KXModelObjectLabel);
    // Level sections and screens come after every object class, and the node classes follow the
    // screens, so the loader reaches them once all object entries have been walked.
    KX_REGISTER_MODEL_CLASS(KXModelLevelSection);
    KX_REGISTER_MODEL_CLASS(KXModelScreen);
    KX_REGISTER_MODEL_CLASS(KXModelScreenScene);
    KX_REGISTER_MODEL_CLASS(KXNodeScene);
    KX_REGISTER_MODEL_CLASS(KXNodeUI);
    KX_REGISTER_MODEL_CLASS(KXNodeUIStart);
    // Components close the list, so the loader visits them after the assets, objects, screens and
    // nodes. Entries appended below this run would be visited later still.
    KX_REGISTER_MODEL_CLASS(KXModelComponentCharacterGameplaySettings);
    KX_REGISTER_MODEL_CLASS(KXModelComponentCharacterIcon);
    KX_REGISTER_MODEL_CLASS(KXModelComponentDamage);
    KX_REGISTER_MODEL_CLASS(KXModelComponentDeletionThreshold);
    KX_REGISTER_MODEL_CLASS(KXModelComponentForcedMovement);
    KX_REGISTER_MODEL_CLASS(KXModelComponentHealth);
    KX_REGISTER_MODEL_CLASS(KXModelComponentIsoJump);
    KX_REGISTER_MODEL_CLASS(KXModelComponentMotor);
    KX_REGISTER_MODEL_CLASS(KXModelComponentMove);
    KX_REGISTER_MODEL_CLASS(KXModelComponentRotationMapper);
    KX_REGISTER_MODEL_CLASS(KXModelComponentSlide);
    KX_REGISTER_MODEL_CLASS(KXModelComponentSpawner);
    KX_REGISTER_MODEL_CLASS(KXModelComponentWakeup);
    // Out of alphabetical order as well: the score component is the last class the loader visits,
    // after slide, spawner and wakeup.
    KX_REGISTER_MODEL_CLASS(KXModelComponentScore);
}

#undef KX_REGISTER_MODEL_CLASS
