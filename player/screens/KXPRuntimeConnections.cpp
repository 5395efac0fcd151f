/*
 * Connects hooks of the player's objects, screens and stores to the functions that serve them, and
 * can verify that each connection holds. One table drives it all: a row has descriptive texts, an
 * optional installer and a check. Installing stores the application's loading step and then runs
 * the installers in row order; connections runs the checks and collects their problem texts, and
 * readmeTable prints the descriptions. The functions hooked here look up the current scene or
 * controller when called, so they need no reinstalling when the screen changes. Some checks
 * briefly change live settings and put them back.
 */
#include "player/screens/KXPRuntimeConnections.h"

#include <typeinfo>

#include "audio/sound/KXSoundMuteFlags.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/objects/KXModelObjectAssetCharacter.h"
#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/objects/KXModelObjectAssetUnit.h"
#include "description/models/objects/KXModelObjectFlag.h"
#include "description/models/objects/KXModelObjectGatekeeper.h"
#include "description/models/objects/KXModelObjectLight.h"
#include "description/models/objects/KXModelObjectLogic.h"
#include "description/models/objects/KXModelObjectMirror.h"
#include "description/models/objects/KXModelObjectParticles.h"
#include "description/models/objects/KXModelObjectParticlesEmitter.h"
#include "description/models/objects/KXModelObjectPath.h"
#include "description/models/objects/KXModelObjectScreenJump.h"
#include "description/models/objects/KXModelObjectTeleport.h"
#include "description/models/objects/KXModelObjectTrail.h"
#include "description/models/screens/KXBaseModelScreen.h"
#include "description/store/KXModelController.h"
#include "player/objects/KXObjectModelHolder.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInputKeyTarget.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPLevelObjectScene.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPObjectAssetFlag.h"
#include "player/objects/KXPObjectAssetGatekeeper.h"
#include "player/objects/KXPObjectAssetLight.h"
#include "player/objects/KXPObjectAssetLogic.h"
#include "player/objects/KXPObjectAssetMirror.h"
#include "player/objects/KXPObjectAssetParticles.h"
#include "player/objects/KXPObjectAssetPath.h"
#include "player/objects/KXPObjectAssetPowerup.h"
#include "player/objects/KXPObjectAssetScreenJump.h"
#include "player/objects/KXPObjectAssetTeleport.h"
#include "player/objects/KXPObjectAssetTrail.h"
#include "player/objects/KXPObjectAssetUnit.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPLevelObjectSceneLink.h"
#include "player/screens/KXPPowerupSceneLink.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenKeyTarget.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"
#include "player/screens/KXPUnlockKinds.h"

namespace {

using KXPRuntimeConnections::Row;

// The game scene the screens controller shows now; null on an interface screen.
KXPScreenScene* currentGameScene()
{
    return KXPScreensController::shared()->currentSceneLayer();
}

// The game scene a node plays in: the one above it, else the current one.
KXPScreenScene* gameSceneOf(sg::SGNode* node)
{
    KXPScreenScene* scene = KXPScreenScene::sceneAbove(node);
    // The fallback serves nodes that have no game scene above them; the result is still null when
    // an interface screen is shown.
    return scene != nullptr ? scene : currentGameScene();
}

// The interface values with the start section the screens controller keeps.
class ScreensInterfaceValues : public KXPInterfaceValues {
public:
    std::uint32_t startSectionId() const override
    {
        const int id = KXPScreensController::shared()->startSectionId();
        // Zero and negative ids both become 0, the value for no start section; a plain cast would
        // turn -1 into 4294967295.
        return id > 0 ? static_cast<std::uint32_t>(id) : 0u;
    }
};

ScreensInterfaceValues& screensValues()
{
    // Built on first use and kept until the process ends, so the pointer handed to setShared stays
    // valid. There has to be a single instance, because checkInterfaceValues compares addresses.
    static ScreensInterfaceValues values;
    return values;
}

// Kept here because the installers and checks in the table take no arguments; both
// installLoadingStep and checkLoadingStep read it.
KXPRuntimeConnections::LoadingStep g_applicationStep = nullptr;

// --- the product's own functions behind the hooks this table installs ---

void unitAddActionObject(KXPObjectAssetUnit* unit, int code)
{
    // Looked up on each call, so the unit reaches whichever controller is current then. Without a
    // controller the call does nothing.
    if (KXPInputController* controller = KXPInputController::current()) {
        controller->addActionObject(unit, code);
    }
}

void unitRemoveActionObject(KXPObjectAssetUnit* unit)
{
    // Asks the controller that is current now, which need not be the one the unit was added to.
    if (KXPInputController* controller = KXPInputController::current()) {
        controller->removeActionObject(unit);
    }
}

// Serves both the unit hooks and the animation world source; null while an interface screen is
// shown.
b2World* currentSceneWorld()
{
    KXPScreenScene* scene = currentGameScene();
    return scene != nullptr ? scene->world() : nullptr;
}

sg::SGNode* currentSceneCamera()
{
    KXPScreenScene* scene = currentGameScene();
    return scene != nullptr ? scene->camera() : nullptr;
}

void unitPlaceSpawned(KXPObjectAssetUnit* copy, KXPObjectAssetUnit* spawner)
{
    // The search starts at the spawner, so the copy lands in the scene its spawner plays in, even
    // if another one is current. With no scene at all the copy is not placed.
    if (KXPScreenScene* scene = gameSceneOf(spawner)) {
        scene->placeSpawnedObject(copy, spawner);
    }
}

void characterDeathCamera(float flash, float shake)
{
    // Takes the current scene, since the hook passes no node to search from; without a game scene
    // the death has no camera effect.
    if (KXPScreenScene* scene = currentGameScene()) {
        scene->flash(flash);
        scene->shake(shake);
    }
}

// A named function rather than a lambda: checkAnimationFactory recognises the hook by this
// address.
KXPObject* animationPiece(const std::shared_ptr<KXModelObject>& piece)
{
    return KXPObjectAsset::createAsset(piece);
}

// --- installers ---

void installAssetClasses()
{
    // With the mirrors', level objects' and powerups' scene links.
    KXPScreenScene::registerAssetClasses();
}

void installUnitHooks()
{
    // Starts from an empty set and replaces the unit hooks as a whole, so a hook added to the
    // struct has to be assigned here too or it is lost.
    KXPObjectAssetUnit::Hooks hooks;
    hooks.addActionObject = &unitAddActionObject;
    hooks.removeActionObject = &unitRemoveActionObject;
    hooks.sceneWorld = &currentSceneWorld;
    hooks.placeSpawned = &unitPlaceSpawned;
    KXPObjectAssetUnit::setHooks(hooks);
}

void installDeathCamera()
{
    // Starts from the hooks already in place, because the input controller supplies removed and
    // releaseShoot. Starting from an empty set would erase them, and checkCharacterHooks would
    // then report both.
    KXPObjectAssetCharacter::Hooks hooks = KXPObjectAssetCharacter::hooks();
    hooks.deathCamera = &characterDeathCamera;
    KXPObjectAssetCharacter::setHooks(hooks);
}

void installAnimationFactory()
{
    KXPAnimationObject::setAssetFactory(&animationPiece);
}

void installAnimationCamera()
{
    // Stores the function, not today's camera: the layer is asked for when it is needed and
    // follows a change of scene.
    KXPAnimationObject::setSceneCameraSource(&currentSceneCamera);
}

void installAnimationWorld()
{
    KXPAnimationObject::setSceneWorldSource(&currentSceneWorld);
}

void installCameraLayerTest()
{
    KXPObject::setCameraLayerTest(&KXPGameFieldCamera::isCamera);
}

void installSenderModelId()
{
    // The id comes from the model holder that a sender such as the swipe control carries as its
    // user object.
    KXPInputController::setSenderModelIdHook(&KXObjectModelHolder::modelIdOf);
}

void installInterfaceValues()
{
    KXPInterfaceValues::setShared(&screensValues());
}

void installLoadingStep()
{
    // Depends on install having stored the step first. A null step is passed on as it is, and
    // checkLoadingStep then reports the connection.
    KXPScreenUi::setLoadingStepHook(g_applicationStep);
}

// --- checks ---

// Whether a hook holds exactly that function of the product.
template <class Signature, class Function>
bool holds(const std::function<Signature>& hook, Function* function)
{
    // The target lookup gives null unless the hook stores exactly this type of function pointer.
    // An empty hook, a lambda or a functor therefore fails, even a lambda that only calls the
    // right function. A null function never counts as held, so two missing sides do not pass as a
    // match.
    Function* const* stored = hook.template target<Function*>();
    return function != nullptr && stored != nullptr && *stored == function;
}

// Sets the convention of the checks: an empty text means the connection is as expected, anything
// else describes the problem. Checks that join several texts end each part with a semicolon and a
// space.
std::string unless(bool own, const char* problem)
{
    return own ? std::string() : std::string(problem);
}

// The runtime class each asset model class builds.
struct AssetClass {
    KXTypeId model;
    // A pointer is enough, since type_info objects live until the program ends.
    const std::type_info* made;
    // Written out for the messages, because the text of type_info::name differs between compilers.
    const char* madeName;
};

template <class Model, class Made>
AssetClass assetClass(const char* madeName)
{
    return {Model::staticType(), &typeid(Made), madeName};
}

const std::vector<AssetClass>& assetClasses()
{
    // Filled on the first call, so the staticType calls run then and not during static
    // initialisation. A new asset model class needs a line here, or checkAssetClasses reports it
    // as having no runtime class.
    static const std::vector<AssetClass> classes = {
        assetClass<KXModelObjectAssetCharacter, KXPObjectAssetCharacter>("KXPObjectAssetCharacter"),
        assetClass<KXModelObjectAssetUnit, KXPObjectAssetUnit>("KXPObjectAssetUnit"),
        assetClass<KXModelObjectAssetPowerup, KXPObjectAssetPowerup>("KXPObjectAssetPowerup"),
        assetClass<KXModelObjectParticles, KXPObjectAssetParticles>("KXPObjectAssetParticles"),
        assetClass<KXModelObjectLight, KXPObjectAssetLight>("KXPObjectAssetLight"),
        assetClass<KXModelObjectTrail, KXPObjectAssetTrail>("KXPObjectAssetTrail"),
        assetClass<KXModelObjectFlag, KXPObjectAssetFlag>("KXPObjectAssetFlag"),
        assetClass<KXModelObjectMirror, KXPObjectAssetMirror>("KXPObjectAssetMirror"),
        assetClass<KXModelObjectLogic, KXPObjectAssetLogic>("KXPObjectAssetLogic"),
        assetClass<KXModelObjectGatekeeper, KXPObjectAssetGatekeeper>("KXPObjectAssetGatekeeper"),
        assetClass<KXModelObjectPath, KXPObjectAssetPath>("KXPObjectAssetPath"),
        assetClass<KXModelObjectTeleport, KXPObjectAssetTeleport>("KXPObjectAssetTeleport"),
        assetClass<KXModelObjectScreenJump, KXPObjectAssetScreenJump>("KXPObjectAssetScreenJump"),
    };
    return classes;
}

// Every asset model class of the store (an object model the level builder hands to the asset
// factory) builds exactly its runtime class through the registered maker.
std::string checkAssetClasses()
{
    std::string problems;
    KXModelController* store = KXModelController::shared();
    for (const std::string& className : store->classNames()) {
        // Builds a trial model of each class in the store. Models that are not objects cast to
        // null and are skipped, together with the asset base class itself, the emitters and object
        // kinds that do not derive from the asset model.
        auto object = std::dynamic_pointer_cast<KXBaseModelObject>(store->createModel(className));
        // A particles object builds its emitters itself.
        if (!object || object->typeId() == KXModelObjectAsset::staticType() ||
            object->typeId() == KXModelObjectParticlesEmitter::staticType() ||
            !object->isKindOf(KXModelObjectAsset::staticType())) {
            continue;
        }
        const AssetClass* expected = nullptr;
        for (const AssetClass& entry : assetClasses()) {
            // Compares exact type ids, so a model class derived from a listed one does not inherit
            // its entry and is reported until it has its own.
            if (entry.model == object->typeId()) {
                expected = &entry;
            }
        }
        if (expected == nullptr) {
            problems += className + " has no runtime class in the table; ";
            continue;
        }
        // Runs the registered maker for real, so the asset classes must have been registered
        // before this check can pass.
        KXPObjectAsset* made = KXPObjectAsset::makeWithRegisteredMaker(object);
        if (made == nullptr) {
            problems += className + " builds nothing; ";
        } else if (typeid(*made) != *expected->made) {
            // Dereferencing makes typeid report the dynamic class, and a subclass of the expected
            // one counts as different. If the light model built a KXPObjectAssetTrail, the text
            // would end with "builds another class than KXPObjectAssetLight".
            problems += className + " builds another class than " + expected->madeName + "; ";
        }
    }
    return problems;
}

std::string checkActiveCharacterTest()
{
    return unless(holds(KXPObjectAsset::activeCharacterTest(), &KXPInputController::currentHasActiveCharacter),
                  "not KXPInputController::currentHasActiveCharacter");
}

std::string checkTrackedPointSource()
{
    // Covers a hook without an installer in its own row: installObjectHooks, run by the row before
    // it, sets this one and the character-created hook as well.
    return unless(holds(KXPObjectAsset::trackedPointSource(), &KXPInputController::currentTrackedPoint),
                  "not KXPInputController::currentTrackedPoint");
}

std::string checkCharacterCreatedHook()
{
    return unless(holds(KXPObjectAsset::characterCreatedHook(), &KXPInputController::addCreatedCharacter),
                  "not KXPInputController::addCreatedCharacter");
}

std::string checkUnitHooks()
{
    const KXPObjectAssetUnit::Hooks& hooks = KXPObjectAssetUnit::hooks();
    // Collects the texts instead of stopping at the first, so one run names all the unit hooks
    // that are wrong.
    std::string problems;
    problems += unless(holds(hooks.addActionObject, &unitAddActionObject), "addActionObject is not the product's; ");
    problems += unless(holds(hooks.removeActionObject, &unitRemoveActionObject),
                       "removeActionObject is not the product's; ");
    problems += unless(holds(hooks.sceneWorld, &currentSceneWorld), "sceneWorld is not the product's; ");
    problems += unless(holds(hooks.placeSpawned, &unitPlaceSpawned), "placeSpawned is not the product's; ");
    return problems;
}

std::string checkCharacterHooks()
{
    const KXPObjectAssetCharacter::Hooks& hooks = KXPObjectAssetCharacter::hooks();
    std::string problems;
    // These hooks have two sources: the first two come from the input controller, the last from
    // installDeathCamera. Testing them together shows whether one installer has wiped out the
    // other's.
    problems += unless(holds(hooks.removed, &KXPInputController::removeGoneCharacter), "removed is not the product's; ");
    problems += unless(holds(hooks.releaseShoot, &KXPInputController::releaseCurrentShoot),
                       "releaseShoot is not the product's; ");
    problems += unless(holds(hooks.deathCamera, &characterDeathCamera), "deathCamera is not the product's; ");
    return problems;
}

std::string checkMirrorGoneHook()
{
    // This hook, the powerup scene source and the level object source are set by the asset class
    // registration in the table's first row, so their own rows have no installer.
    return unless(holds(KXPObjectAssetMirror::goneHook(), &KXPScreenScene::forgetGoneMirror),
                  "not KXPScreenScene::forgetGoneMirror");
}

std::string checkPowerupSceneSource()
{
    return unless(holds(KXPObjectAssetPowerup::sceneSource(), &KXPPowerupSceneLink::sceneOf),
                  "not KXPPowerupSceneLink::sceneOf");
}

std::string checkLevelObjectSource()
{
    return unless(holds(KXPLevelObjectScene::source(), &KXPLevelObjectSceneLink::sceneOf),
                  "not KXPLevelObjectSceneLink::sceneOf");
}

std::string checkAnimationFactory()
{
    return unless(holds(KXPAnimationObject::assetFactory(), &animationPiece), "not the asset factory's createAsset");
}

std::string checkAnimationCamera()
{
    return unless(holds(KXPAnimationObject::sceneCameraSource(), &currentSceneCamera),
                  "not the current game scene's camera");
}

std::string checkAnimationWorld()
{
    return unless(holds(KXPAnimationObject::sceneWorldSource(), &currentSceneWorld),
                  "not the current game scene's world");
}

std::string checkCameraLayerTest()
{
    // Here the getter returns something directly comparable with a function address, so holds,
    // which unpacks a std::function, is not needed.
    return unless(KXPObject::cameraLayerTest() == &KXPGameFieldCamera::isCamera, "not KXPGameFieldCamera::isCamera");
}

std::string checkSenderModelId()
{
    return unless(KXPInputController::senderModelIdHook() == &KXObjectModelHolder::modelIdOf,
                  "not KXObjectModelHolder::modelIdOf");
}

std::string checkKeyTarget()
{
    return unless(KXPInputController::keyTargetHook() == &KXPScreenKeyTarget::current, "not KXPScreenKeyTarget::current");
}

// The screens controller's values, and its start section read back through them.
std::string checkInterfaceValues()
{
    KXPInterfaceValues* values = KXPInterfaceValues::shared();
    // Identity comes first: with a foreign or null object there is no point in reading values
    // back, and the loop below would dereference it.
    if (values != &screensValues()) {
        return "not the screens controller's values";
    }
    KXPScreensController* screens = KXPScreensController::shared();
    // The real start section is overwritten by the test and has to be put back afterwards.
    const int kept = screens->startSectionId();
    std::string problems;
    // Two different values, so an object that gives a fixed answer fails at least once: one stuck
    // at 7 passes the first round and fails the second. The 0 also covers the branch of
    // startSectionId for ids that are not positive.
    for (const int id : {7, 0}) {
        screens->setStartSectionId(id);
        if (values->startSectionId() != static_cast<std::uint32_t>(id)) {
            problems = "its start section is not the screens controller's";
        }
    }
    // The loop has no early exit, so this line is reached after a mismatch too.
    screens->setStartSectionId(kept);
    return problems;
}

std::string checkNavigation()
{
    return unless(KXPScreenScene::navigation() == KXPScreensController::shared()->navigation(),
                  "not the screens controller's navigation");
}

std::string checkCurrentSceneName()
{
    return unless(KXPCurrentSceneName::query() == &KXPScreensController::sharedSceneName,
                  "not KXPScreensController::sharedSceneName");
}

std::string checkLoadingStep()
{
    // Compares with the step given to install. If that was null, holds returns false and the row
    // shows a problem, even though the hook was set as asked.
    return unless(holds(KXPScreenUi::loadingStepHook(), g_applicationStep), "not the application's loading step");
}

std::string checkSelectorUnlock()
{
    // Set by KXPScreen::registerObjectKinds, which runs as the installer of the key target row.
    return unless(holds(KXPScreenUi::selectorUnlockHook(), &KXPUnlockKinds::unlockSelector),
                  "not KXPUnlockKinds::unlockSelector");
}

// Answers read back after setting each value on the settings controller (then restored).
template <class Read, class Get, class Set>
std::string answersSettings(Read read, Get get, Set set, const char* problem)
{
    // The getter and setter are member pointers applied to the shared settings, while read is the
    // function behind the hook. The hook is judged by its answers and not its address, so any
    // function that reports the flag correctly passes.
    KXPSettingsController* settings = KXPSettingsController::shared();
    const bool kept = (settings->*get)();
    bool own = true;
    // Trying both values exposes a constant answer: a reader that always returns false fails in
    // the first round.
    for (const bool value : {true, false}) {
        (settings->*set)(value);
        // Once false, own stays false, so a later match cannot hide an earlier mismatch.
        own = own && read() == value;
    }
    (settings->*set)(kept);
    return unless(own, problem);
}

std::string checkRemoveAdsQuery()
{
    const KXBaseModelScreen::RemoveAdsQuery query = KXBaseModelScreen::removeAdsQuery();
    // Has to come before answersSettings, which calls the query without testing it.
    if (query == nullptr) {
        return "none";
    }
    return answersSettings(query, &KXPSettingsController::isRemoveAds, &KXPSettingsController::setRemoveAds,
                           "does not answer the settings controller's remove-ads flag");
}

std::string checkMuteFlags()
{
    // Both halves run whatever the first one finds, each restoring its own flag. The first text
    // carries the separator, so two problems read as one line.
    return answersSettings(&KXSoundMuteFlags::muteEffects, &KXPSettingsController::isMuteEffects,
                           &KXPSettingsController::setMuteEffects,
                           "effects do not answer the settings controller's flag; ") +
           answersSettings(&KXSoundMuteFlags::muteBackground, &KXPSettingsController::isMuteBackground,
                           &KXPSettingsController::setMuteBackground,
                           "music does not answer the settings controller's flag");
}

} // namespace

namespace KXPRuntimeConnections {

// Row order is part of the behaviour, because install walks the rows from top to bottom. The row
// that runs installObjectHooks stands before the one that runs installDeathCamera, which builds on
// the character hooks it finds.
const std::vector<Row>& table()
{
    // Each row gives the name, who reads the hook, who installs it, the installer and the check. A
    // null installer means the hook is set elsewhere, by another row's installer or by the
    // constructor named in the third text. The check may not be null, since connections calls it
    // without a test.
    static const std::vector<Row> rows = {
        {"KXPObjectAsset::registerAssetClass",
         "`createAsset` (level builder, creation queue, spawns, animation pieces)",
         "`KXPScreenScene::registerAssetClasses` (and again per hooks generation)", &installAssetClasses,
         &checkAssetClasses},
        {"KXPObjectAsset::setActiveCharacterTest", "the looping sound's fade while no character lives",
         "`KXPInputController::installObjectHooks` (and every new controller)", &KXPInputController::installObjectHooks,
         &checkActiveCharacterTest},
        {"KXPObjectAsset::setTrackedPointSource", "the gameplay distance of wake-up and sleep",
         "`KXPInputController::installObjectHooks`", nullptr, &checkTrackedPointSource},
        {"KXPObjectAsset::setCharacterCreatedHook", "`createAsset` for characters (joins the controller)",
         "`KXPInputController::installObjectHooks`", nullptr, &checkCharacterCreatedHook},
        {"KXPObjectAssetUnit::setHooks",
         "unit spawning (action lists, the scene's world, placing a copy through `KXPScreenScene::placeSpawnedObject`)",
         "`KXPRuntimeConnections`", &installUnitHooks, &checkUnitHooks},
        {"KXPObjectAssetCharacter::setHooks",
         "character states 4 and 5 (controller removal, shoot release, the death's flash and shake)",
         "`KXPInputController::installObjectHooks` and `KXPRuntimeConnections` (`deathCamera`)", &installDeathCamera,
         &checkCharacterHooks},
        {"KXPObjectAssetMirror::setGoneHook", "a mirror leaving the scene", "`KXPScreenScene::registerAssetClasses`",
         nullptr, &checkMirrorGoneHook},
        {"KXPObjectAssetPowerup::setSceneSource", "powerups (world, camera, flash, shake, checkpoints)",
         "`KXPPowerupSceneLink::registerPowerups`, from `KXPScreenScene::registerAssetClasses`", nullptr,
         &checkPowerupSceneSource},
        {"KXPLevelObjectScene::setSource", "teleports and screen jumps",
         "`KXPLevelObjectSceneLink::registerLevelObjects`, from `KXPScreenScene::registerAssetClasses`", nullptr,
         &checkLevelObjectSource},
        {"KXPAnimationObject::setAssetFactory",
         "animation pieces of asset kinds (units, particles, lights, trails, flags, powerups)",
         "`KXPRuntimeConnections`", &installAnimationFactory, &checkAnimationFactory},
        {"KXPAnimationObject::setSceneCameraSource", "animation pieces' world layer, `worldZOrder`",
         "`KXPRuntimeConnections`", &installAnimationCamera, &checkAnimationCamera},
        {"KXPAnimationObject::setSceneWorldSource", "animation pieces' bodies in a game scene",
         "`KXPRuntimeConnections`", &installAnimationWorld, &checkAnimationWorld},
        {"KXPObject::setCameraLayerTest", "`KXPObject::worldZOrder`",
         "`KXPRuntimeConnections` (and every `KXPGameFieldCamera`)", &installCameraLayerTest, &checkCameraLayerTest},
        {"KXPInputController::setSenderModelIdHook", "subscriptions filtered by a button's model",
         "`KXPRuntimeConnections` (and every `KXPObjectButton` model)", &installSenderModelId, &checkSenderModelId},
        {"KXPInputController::setKeyTargetHook",
         "the controller's key handling (the current screen, buttons pressed by their keyboard key)",
         "`KXPScreenKeyTarget::install`, from `KXPScreen::registerObjectKinds` (and every screen's init)",
         &KXPScreen::registerObjectKinds, &checkKeyTarget},
        {"KXPInterfaceValues::setShared",
         "\"kStartSceneName\" labels, the unlock services (\"kUnlockCurrent\", \"kUnlockNext\"), the interface labels "
         "and loading bar",
         "`KXPRuntimeConnections` (the screens controller's `startSectionId`)", &installInterfaceValues,
         &checkInterfaceValues},
        {"KXPScreenScene::setNavigation", "game scenes (screen graph)", "`KXPScreensController` constructor", nullptr,
         &checkNavigation},
        {"KXPCurrentSceneName::setQuery", "progress stores (current scene's entry)",
         "`KXPScreensController` constructor", nullptr, &checkCurrentSceneName},
        {"KXPScreenUi::setLoadingStepHook", "the loading screen (one load step per frame)",
         "`KXPRuntimeConnections`, with the application's step", &installLoadingStep, &checkLoadingStep},
        {"KXPScreenUi::setSelectorUnlockHook", "the character selector's unlock", "`KXPScreen::registerObjectKinds`",
         nullptr, &checkSelectorUnlock},
        {"KXBaseModelScreen::setRemoveAdsQuery", "screens' banner and interstitial counts",
         "`KXPSettingsController` constructor", nullptr, &checkRemoveAdsQuery},
        {"KXSoundMuteFlags::install", "sound objects (mute flags)", "`KXPSettingsController` constructor", nullptr,
         &checkMuteFlags},
    };
    return rows;
}

void install(LoadingStep applicationStep)
{
    // Stored before the loop, because the loading step's installer reads it from here; the other
    // way round it would install the previous step.
    g_applicationStep = applicationStep;
    for (const Row& row : table()) {
        // Rows without an installer are passed over here but still appear in connections and
        // readmeTable.
        if (row.install != nullptr) {
            row.install();
        }
    }
}

// Gives one entry per row in table order, with an empty problem for a sound connection. Meant to
// be called after install: the hooks set only by installers here would otherwise be reported. The
// calls are not read-only, as the start section, remove-ads and mute checks write test values and
// restore them.
std::vector<Connection> connections()
{
    std::vector<Connection> states;
    for (const Row& row : table()) {
        states.push_back({row.name, row.check()});
    }
    return states;
}

std::string readmeTable()
{
    // The header and separator lines of a Markdown table with three columns; the rows below must
    // keep the same number of cells.
    std::string text = "| connection | what reads it | who installs it in the product |\n|---|---|---|\n";
    for (const Row& row : table()) {
        // Only the name is put in backticks here, as the other two texts bring their own. A
        // vertical bar inside a text would split its cell, so the table's texts must not contain
        // one.
        text += std::string("| `") + row.name + "` | " + row.readBy + " | " + row.installedBy + " |\n";
    }
    return text;
}

} // namespace KXPRuntimeConnections
