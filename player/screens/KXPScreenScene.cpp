/*
 * Runs one playable world: a Box2D simulation whose objects hang under a camera node, with an
 * interface screen in front that changes as the navigation steps between menus. init builds the
 * model, physics world, camera, background layers and first interface; entering the stage starts
 * the frame timer. Each frame, update settles pauses and queued requests, then steps the physics
 * and hands over to postPhysicsStep for object updates, level growth and removals. Work that
 * changes the world, such as teleports and spawns, is queued and done after the step. m_paused and
 * m_gameOver gate nearly all of it, and teardown frees objects before the world they live in.
 */
#include "player/screens/KXPScreenScene.h"

#include "player/objects/KXPGradientNoise.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/objects/KXPObjectAssetFlag.h"
#include "player/objects/KXPObjectAssetLight.h"
#include "player/objects/KXPObjectAssetMirror.h"
#include "player/objects/KXPObjectAssetParticles.h"
#include "player/objects/KXPObjectAssetTrail.h"
#include "player/objects/KXPObjectAssetUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <box2d/box2d.h>

#include "audio/sound/KXSound.h"
#include "audio/sound/KXSoundChannel.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/models/components/KXModelComponentScore.h"
#include "description/models/objects/KXModelObjectAssetPowerup.h"
#include "description/models/objects/KXModelObjectBackground.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXModelObjectTeleport.h"
#include "description/models/screens/KXBaseModelScreenScene.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGTypes.h"
#include "engine/director/SGDirector.h"
#include "engine/gl/GLESDebugDraw.h"
#include "engine/math/SGAffineTransform.h"
#include "engine/math/SGGeometry.h"
#include "engine/nodes/SGScene.h"
#include "engine/scheduling/SGScheduler.h"
#include "engine/scheduling/SGTimer.h"
#include "engine/sprites/SGSprite.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPAnimationObject.h"
#include "player/objects/KXPContactListener.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectBackgroundLayer.h"
#include "player/objects/KXPPhysicsGuard.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPColorSprite.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPLevelObjectSceneLink.h"
#include "player/screens/KXPObjectEventObserver.h"
#include "player/screens/KXPPowerupSceneLink.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPSceneNavigation.h"
#include "player/screens/KXPScreensController.h"

namespace {

constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kDegreesToRadians = 0.017453292f;
// Distance from the tracked point, in the camera's coordinates, at which applyMagnet stops
// pulling; a powerup exactly this far away is left alone.
constexpr float kMagnetRange = 400.0f;

// Shared by all scenes and never deleted here, so whoever sets it must keep it alive while a scene
// may use it. It may be null: the scene then has no interface screens and takes its name from
// KXPCurrentSceneName.
KXPSceneNavigation* g_navigation = nullptr;
// The world name createScene builds for; empty: ask the navigation.
std::string g_buildName;


// The angle is in radians and turns from the x axis towards the y axis: (1, 0) about (0, 0) by a
// quarter turn gives (0, 1).
sg::SGPoint rotateAbout(const sg::SGPoint& point, const sg::SGPoint& centre, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float x = point.x - centre.x;
    const float y = point.y - centre.y;
    return sg::SGPoint(centre.x + x * c - y * s, centre.y + x * s + y * c);
}

// Takes any node, null included, because the cast then yields null and the answer is false. A
// powerup lying in the level but not yet picked up is not in the active state and does not count.
bool isActivatedPowerup(sg::SGNode* node)
{
    auto* object = dynamic_cast<KXPObject*>(node);
    return object != nullptr && object->getType() == KXPObjectTypePowerup && object->getState() == KXPObjectStateActive;
}

// Every asset of the subtree, children before their parent.
void collectAssets(sg::SGNode* node, std::vector<KXPObjectAsset*>& assets)
{
    if (sg::SGArray* children = node->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            collectAssets(static_cast<sg::SGNode*>(children->objectAtIndex(i)), assets);
        }
    }
    if (auto* asset = dynamic_cast<KXPObjectAsset*>(node)) {
        assets.push_back(asset);
    }
}

} // namespace

// Construction

KXPScreenScene::KXPScreenScene() = default;

void KXPScreenScene::setNavigation(KXPSceneNavigation* navigation)
{
    g_navigation = navigation;
}

KXPSceneNavigation* KXPScreenScene::navigation()
{
    return g_navigation;
}

void KXPScreenScene::registerAssetClasses()
{
    // Once per hooks generation: a test that reset the hooks gets every class back.
    static unsigned registeredGeneration = ~0u;
    // The starting value ~0u stands for no generation yet, so the first scene built registers the
    // classes and later ones return here until the hooks are reset.
    if (registeredGeneration == KXPObjectAsset::hooksGeneration()) {
        return;
    }
    registeredGeneration = KXPObjectAsset::hooksGeneration();
    KXPObjectAssetCharacter::registerAssetClass();
    KXPObjectAssetUnit::registerAssetClass();
    KXPObjectAssetFlag::registerAssetClass();
    KXPObjectAssetTrail::registerAssetClass();
    KXPObjectAssetParticles::registerAssetClass();
    KXPObjectAssetLight::registerAssetClass();
    KXPObjectAssetMirror::registerAssetClass();
    KXPObjectAssetMirror::setGoneHook(&KXPScreenScene::forgetGoneMirror);
    // Logic triggers, gatekeepers, paths, teleports and screen jumps.
    KXPLevelObjectSceneLink::registerLevelObjects();
    KXPPowerupSceneLink::registerPowerups();
}

// Runs as a plain function hook with no scene at hand, so it looks up the running scene and finds
// the layer by tag 0, the tag that scene() gives it. When something else is on the stage it does
// nothing.
void KXPScreenScene::forgetGoneMirror(KXPObject* mirror)
{
    sg::SGScene* running = sg::SGDirector::sharedDirector()->getRunningScene();
    if (auto* scene = running ? dynamic_cast<KXPScreenScene*>(running->getChildByTag(0)) : nullptr) {
        scene->removeMirror(mirror);
    }
}

// The search starts at the node's parent, so a scene passed in does not find itself. Null, or a
// node outside any scene, gives null.
KXPScreenScene* KXPScreenScene::sceneAbove(sg::SGNode* node)
{
    for (sg::SGNode* parent = node ? node->getParent() : nullptr; parent != nullptr; parent = parent->getParent()) {
        if (auto* scene = dynamic_cast<KXPScreenScene*>(parent)) {
            return scene;
        }
    }
    return nullptr;
}

// The result is autoreleased: a caller that keeps it must retain it or add it to a parent. A
// failed init deletes the layer on the spot, so the destructor has to cope with a scene that was
// only partly built.
KXPScreenScene* KXPScreenScene::create()
{
    auto* layer = new KXPScreenScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

sg::SGScene* KXPScreenScene::scene()
{
    KXPScreenScene* layer = create();
    if (layer == nullptr) {
        return nullptr;
    }
    sg::SGScene* scene = sg::SGScene::create();
    // The last argument is the tag; forgetGoneMirror finds the layer by it, so the two must stay
    // in step.
    scene->addChild(layer, 0, 0);
    return scene;
}

// The name travels to init through g_buildName because scene() and create() take no arguments. It
// is cleared right after the build, otherwise the next plain scene() would build this world again.
// An empty name behaves like scene().
sg::SGScene* KXPScreenScene::createScene(const std::string& worldName)
{
    g_buildName = worldName;
    sg::SGScene* built = scene();
    g_buildName.clear();
    return built;
}

// The order carries dependencies: asset classes are registered before anything is built from the
// model, the settings are loaded before gravity is read from them, and the camera exists before
// the background layers are added to it. The interface comes last, in front of a finished world.
bool KXPScreenScene::init()
{
    registerAssetClasses();
    std::string name = g_buildName;
    if (name.empty()) {
        name = g_navigation != nullptr ? g_navigation->currentSceneName() : KXPCurrentSceneName::get();
    }
    if (!initWithModel(name, false) || !KXPScreen::init()) {
        return false;
    }

    m_backgroundLayers = sg::SGArray::create();
    // The array from create() belongs to the autorelease pool; this reference keeps it until the
    // destructor releases it.
    m_backgroundLayers->retain();
    m_generalSettings = KXModelGeneralSettings::shared();
    m_gameplay = KXPGameplaySettings::shared();
    auto sceneModel = std::dynamic_pointer_cast<KXModelScreenScene>(m_model);
    m_gameplay->loadFromScene(sceneModel);

    const sg::SGPoint gravity = m_gameplay->gravity();
    m_world = new b2World(b2Vec2(gravity.x, gravity.y));
    m_contactListener = new KXPContactListener();
    // The world stores bare pointers to the listener and the debug drawer and owns neither, so
    // releaseWorld deletes them itself, after the world.
    m_world->SetContactListener(m_contactListener);
    m_debugDraw = new sg::GLESDebugDraw();
    m_debugDraw->SetFlags(b2Draw::e_shapeBit | b2Draw::e_jointBit);
    m_world->SetDebugDraw(m_debugDraw);

    m_camera = KXPGameFieldCamera::create();
    m_camera->setModel(sceneModel);
    addChild(m_camera);

    const sg::SGSize win = sg::SGDirector::sharedDirector()->getWinSize();
    m_flashSprite = createColorSprite(sg::SGSize(win.width * 1.2f, win.height * 1.2f), 255, 255, 255, 255);
    if (m_flashSprite != nullptr) {
        m_flashSprite->setColor(sg::sgColor3B{255, 255, 255});
        m_flashSprite->setPosition(sg::SGPoint(win.width / 2.0f, win.height / 2.0f));
        m_flashSprite->setOpacity(0);
        addChild(m_flashSprite);
        coverWindowWithFlash();
    }

    setKeypadEnabled(true);
    m_inputController = new KXPInputController();
    KXPSettingsController* settings = KXPSettingsController::existing();
    // Without a settings controller the delay of character 0 is used. A negative delay keeps
    // runDeathCountdown from starting at all, so the run then does not end by that path.
    m_gameOverDelay = selectedCharacterGameOverDelay(settings != nullptr ? settings->selectedCharacter() : 0);

    setTouchMode(kTouchesAllAtOnce);
    setTouchEnabled(true);

    bindButtonAction("kPauseButton", this, SG_MENU_SELECTOR(KXPScreenScene::pauseGame));
    bindButtonAction("kRestartButton", this, SG_MENU_SELECTOR(KXPScreenScene::restartButtonAction));

    if (auto world = std::dynamic_pointer_cast<KXBaseModelScreenScene>(m_model)) {
        m_levelSections = world->levelSections();
    }
    buildBackgroundLayers();

    const std::string interface = g_navigation != nullptr ? g_navigation->currentInterfaceName() : std::string();
    if (!interface.empty()) {
        if (addInterfaceScreen(interface)) {
            // Interfaces that belong to a running world are remembered by name; rebuildInterface
            // ends the pause when the player steps back to one of them.
            m_playInterfaceNames.insert(interface);
        }
    } else {
        KXPInputController::shared()->setEnabled(true);
    }
    return true;
}

// Each visible background goes into two places: the camera, which draws it at its depth, and
// m_backgroundLayers, through which postPhysicsStep scrolls it and carries it along with the
// camera.
void KXPScreenScene::buildBackgroundLayers()
{
    if (!m_model) {
        return;
    }
    for (const std::shared_ptr<KXModelObject>& object : m_model->objects()) {
        if (!object || object->hidden() || object->typeId() != KXModelObjectBackground::staticType()) {
            continue;
        }
        auto background = std::dynamic_pointer_cast<KXModelObjectBackground>(object);
        sg::SGPoint scale = background->scale(0, 0.0f);
        // A scale of zero or less on an axis becomes 0.1 and is written back to the model before
        // the layer is made: (0, 2) turns into (0.1, 2), while a positive axis keeps its value.
        if (scale.x <= 0.0f || scale.y <= 0.0f) {
            scale.x = scale.x <= 0.0f ? 0.1f : scale.x;
            scale.y = scale.y <= 0.0f ? 0.1f : scale.y;
            background->setScale(scale);
        }
        KXPObjectBackgroundLayer* layer = KXPObjectBackgroundLayer::create(background);
        if (layer == nullptr) {
            continue;
        }
        m_camera->addChild(layer, background->zDepth());
        m_backgroundLayers->addObject(layer);
    }
}

// Makes the named screen and puts it in front of the world. It does not take away an earlier
// interface, so a caller replacing one must remove that first, as rebuildInterface does. False
// means that nothing was added and m_interfaceScreen is unchanged.
bool KXPScreenScene::addInterfaceScreen(const std::string& name)
{
    KXPScreen* interface = g_navigation != nullptr ? g_navigation->createInterface(name) : nullptr;
    if (interface == nullptr) {
        return false;
    }
    interface->setZOrder(kInterfaceZOrder);
    // Held before it enters: a screen that comes in front during the countdown never draws or takes
    // input unheld, and the input controller its build turned on is off again at once.
    holdForCountdown(interface);
    addChildScreen(interface);
    // A bare pointer: the child list owns the screen, so whoever removes the child must also clear
    // or replace this field.
    m_interfaceScreen = interface;
    return true;
}

// Entering the stage starts a run afresh: the scene is reset and the character's remaining lives
// go back to the model's full count. The health component is optional, hence the check.
void KXPScreenScene::onEnter()
{
    sg::SGLayer::onEnter();
    // The frame timer runs only while the scene is on the stage: the scheduler holds its target, so a
    // scene built but never shown is freed with the last reference to it.
    schedule(SG_TIMER_SELECTOR(KXPScreenScene::update));
    resetScene();
    if (m_inputController != nullptr) {
        if (std::shared_ptr<KXModelComponentHealth> health = m_inputController->characterHealth()) {
            health->livesLeft = health->lives();
        }
    }
}

// Undoes the schedule call in onEnter. Without it the scheduler would keep its hold on the scene,
// and the scene would go on being updated off the stage and never be freed.
void KXPScreenScene::onExit()
{
    getScheduler()->unscheduleSelector(SG_TIMER_SELECTOR(KXPScreenScene::update), this);
    KXPScreen::onExit();
}

// Destruction

KXPScreenScene::~KXPScreenScene()
{
    playerLog("KXPScreenScene - deallocated");
    unscheduleAllSelectors();
    // Each queued request holds a reference taken in queueTeleport; those that were never
    // processed are given back here.
    for (KXPTeleportRequest& request : m_teleportQueue) {
        request.object->release();
    }
    m_teleportQueue.clear();
    if (m_backgroundLayers != nullptr) {
        m_backgroundLayers->release();
        m_backgroundLayers = nullptr;
    }
    if (m_inputController != nullptr) {
        // The controller is reachable from outside as the current one, so in that case it goes
        // through purge rather than a direct delete. Another scene may have made its own
        // controller current by now, and that one must be left alone.
        if (KXPInputController::current() == m_inputController) {
            KXPInputController::purge();
        } else {
            delete m_inputController;
        }
        m_inputController = nullptr;
    }
    clearCreationQueue();
    releaseWorld();
    m_mirrors.clear();
    m_playInterfaceNames.clear();
    m_levelSections.clear();
    m_generalSettings.reset();
}

// Can be called on a partly built scene, since each part is checked or deleted as null. The order
// is objects, camera, leftover bodies, world, and at last the helpers the world points to; the
// pointers are cleared on the way, so a second call finds nothing to do.
void KXPScreenScene::releaseWorld()
{
    // The game objects go first, while the world still stands: whatever the node tree frees destroys
    // its own body; an object someone else still holds gives its body back here.
    if (m_camera != nullptr) {
        std::vector<KXPObjectAsset*> assets;
        collectAssets(m_camera, assets);
        // These references keep the pointers in the list valid through the removal below. Assets
        // that nobody else holds are then freed by the release in the second loop, after their
        // bodies are gone.
        for (KXPObjectAsset* asset : assets) {
            asset->retain();
        }
        m_camera->removeAllChildrenWithCleanup(true);
        for (KXPObjectAsset* asset : assets) {
            asset->destroyPhysicsBody();
            asset->release();
        }
        m_camera->removeFromParentAndCleanup(true);
        m_camera = nullptr;
    }
    if (m_world != nullptr) {
        // Objects off the field that are still alive (an autorelease pool not yet drained, another
        // holder) give their bodies back now: a body's user data is its living owner.
        for (b2Body* body = m_world->GetBodyList(); body != nullptr;) {
            // Read before the owner acts, because destroying the body frees the memory that holds
            // its link to the next one.
            b2Body* next = body->GetNext();
            if (auto* owner = reinterpret_cast<KXPObjectAsset*>(body->GetUserData().pointer)) {
                owner->destroyPhysicsBody();
            }
            body = next;
        }
        KXPPhysicsGuard::forgetWorld(m_world);
        delete m_world;
        m_world = nullptr;
    }
    // Destroying a body with touching contacts makes Box2D call EndContact on the listener, so the
    // listener has to outlive the bodies destroyed above.
    delete m_contactListener;
    m_contactListener = nullptr;
    delete m_debugDraw;
    m_debugDraw = nullptr;
}

// The frame

void KXPScreenScene::setPaused(bool pause)
{
    // Takes effect at once for objects and sounds too, unlike setPauseRequest, which changes the
    // flag now and leaves the rest to a queued settle.
    m_paused = pause;
    settleObjectsPause();
}

// The flag changes at once, so the next update already obeys it, while objects and sounds follow
// in one posted settle. Several calls before it runs share that settle and the last value wins: a
// pause followed by a resume leaves nothing to change.
void KXPScreenScene::setPauseRequest(bool pause)
{
    m_paused = pause;
    // A switch at the end of an interface screen's close runs after the world's update: the settle
    // at the end of the frame's updates keeps the objects and sounds of the frame that shows its
    // screen from running on, and the next frame's actions from stepping them.
    if (m_settleQueued) {
        return;
    }
    m_settleQueued = true;
    retain();
    // Released when the queue runs or drops it.
    const std::shared_ptr<KXPScreenScene> kept(this, [](KXPScreenScene* scene) { scene->release(); });
    sg::SGDirector::sharedDirector()->getScheduler()->postToMainThread([kept] {
        kept->m_settleQueued = false;
        // A world already taken off the stage leaves the sounds to the one that replaced it.
        if (kept->isRunning()) {
            kept->settleObjectsPause();
        }
    });
}

// m_paused is what is wanted and m_objectsPaused is what the objects and sounds were last told.
// Acting only on a difference makes repeated calls harmless and asks for ads once per return from
// a pause.
void KXPScreenScene::settleObjectsPause()
{
    if (m_objectsPaused == m_paused) {
        return;
    }
    m_objectsPaused = m_paused;
    if (m_paused) {
        pauseObjectsAndSounds(true);
    } else {
        showAds();
        pauseObjectsAndSounds(false);
    }
}

void KXPScreenScene::startFromButton(const std::shared_ptr<KXModelObjectButton>& button)
{
    KXPScreensController::shared()->startFromButton(this, button);
}

void KXPScreenScene::switchScene(const std::string& name, bool pause, int restartOperation, int scoresOperation)
{
    KXPScreensController::shared()->switchScene(this, name, pause, restartOperation, scoresOperation);
}

// Camera, physics and objects advance by the fixed kFrameStep whatever dt is, so a long frame
// slows the game down instead of giving the simulation one big, unstable step. Flash, shake and
// the death countdown follow the real dt.
void KXPScreenScene::update(float dt)
{
    KXPScreen::update(dt);

    // A pause or resume set since the last frame without them (setPauseRequest) reaches the objects
    // and sounds first: what waits below for the world to run finds them running.
    settleObjectsPause();
    // A request whose interface screen is gone (a pause, a trip to the background, another screen)
    // or waits for something else now runs once the world runs again. Neither it nor a restart
    // takes the world out of its pause screen, and a world another scene is about to replace runs
    // none.
    if (m_interfaceCloseRequest && !m_paused && sg::SGDirector::sharedDirector()->getNextScene() == nullptr &&
        (m_interfaceScreen == nullptr || !m_interfaceScreen->hasDeferredAction())) {
        runInterfaceCloseRequest();
    }
    if (m_pendingRestart != 0 && !m_paused) {
        // Copied and cleared before the call, so that a restart requested while this one is
        // applied is kept for the next frame rather than wiped out.
        const int operation = m_pendingRestart;
        m_pendingRestart = 0;
        applyRestart(operation);
    }
    // After the end the return below stops object updates, yet units and powerups may still be
    // sounding, so their sounds alone are kept up to date here. Direct children of the camera are
    // covered, not nested ones.
    if (m_gameOver && m_camera != nullptr) {
        if (sg::SGArray* children = m_camera->getChildren()) {
            for (unsigned int i = 0; i < children->count(); ++i) {
                auto* asset = dynamic_cast<KXPObjectAsset*>(static_cast<sg::SGObject*>(children->objectAtIndex(i)));
                if (asset != nullptr &&
                    (asset->getType() == KXPObjectTypeUnit || asset->getType() == KXPObjectTypePowerup)) {
                    asset->updateSound(dt);
                }
            }
        }
    }
    // Flash, shake, teleports and spawns lie below this return, so a pause freezes them where they
    // stand and they continue from there afterwards.
    if (m_paused || m_gameOver || m_camera == nullptr || m_world == nullptr) {
        return;
    }

    // The camera moves before the physics step, so it follows the position reached in the previous
    // frame. postPhysicsStep reads this move through getLastMove, which is why it must come after
    // this call.
    m_camera->setTarget(m_inputController->trackedPoint());
    m_camera->update(kFrameStep);

    // The step is stretched or shrunk by the time scale; the two sixes are Box2D's velocity and
    // position iterations.
    m_world->Step(m_gameplay->simulationTimeScale() * kFrameStep, 6, 6);
    // Box2D locks the world during Step and allows no bodies to be created or destroyed from its
    // callbacks, so the guard is flushed as soon as the lock is off and before objects are
    // updated.
    KXPPhysicsGuard::flush(m_world);

    postPhysicsStep(kFrameStep);

    if (m_flashSprite != nullptr) {
        // Opacity falls in a straight line with the time left: 0.25 of a 0.5 flash gives 127.5,
        // cut to 127. Testing the duration as well keeps the division away from zero. The sprite
        // is fitted again on each such frame, as the visible area may have changed.
        if (m_flashTime > 0.0f && m_flashDuration > 0.0f) {
            coverWindowWithFlash();
            const int opacity = static_cast<int>(m_flashTime / m_flashDuration * 255.0f);
            m_flashSprite->setOpacity(static_cast<std::uint8_t>(std::clamp(opacity, 0, 255)));
            m_flashTime -= dt;
        } else {
            m_flashSprite->setOpacity(0);
        }
    }
    if (m_shakeTime > 0.0f) {
        // Stays at 1 until one second is left and then falls with the timer, so the shake fades
        // out: with 0.5 left the noise is multiplied by 35 instead of 70. The different offsets,
        // 200 and 150, make the two axes move independently.
        const float k = std::clamp(m_shakeTime, 0.0f, 1.0f);
        setPosition(sg::SGPoint(static_cast<float>(gradientNoise((m_shakeTime + 200.0f) * 16.0f)) * 70.0f * k,
                                static_cast<float>(gradientNoise((m_shakeTime + 150.0f) * 16.0f)) * 70.0f * k));
        m_shakeTime -= dt;
    }

    // Teleports and spawns create bodies, so they wait until the step is over. Spawns are capped
    // per frame to spread a large batch. The countdown is last because it may end the game.
    processTeleportQueue();
    processCreationQueue(kMaxCreationsPerFrame);
    runDeathCountdown(dt);
}

// Runs the request at once when there is no interface screen. Otherwise it waits for the screen's
// transition, and a second request made in the meantime replaces the first.
void KXPScreenScene::runAfterInterfaceClose(std::function<void()> request)
{
    if (m_interfaceScreen == nullptr) {
        request();
        return;
    }
    // The interface screen's close only says when the request is due; the screen is this scene's
    // child, so its action never outlives the scene.
    m_interfaceCloseRequest = std::move(request);
    m_interfaceScreen->runAfterTransition([this] { runInterfaceCloseRequest(); });
}

// Reached from the end of the transition or from update, whichever comes first; the later one
// finds the request already taken and does nothing.
void KXPScreenScene::runInterfaceCloseRequest()
{
    // Taken out first: the request may hand over a new one.
    std::function<void()> request = std::move(m_interfaceCloseRequest);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly;
    // otherwise the same request might run twice.
    m_interfaceCloseRequest = nullptr;
    if (request) {
        request();
    }
}

// Counts down while no character is active and ends the game when the delay drops below zero. With
// a delay of 1.0 and frames of 0.25, the fourth frame reaches 0.0, which is not yet below, and the
// fifth reaches -0.25 and ends it. The negative value then blocks another ending.
void KXPScreenScene::runDeathCountdown(float dt)
{
    if (m_paused || m_inputController->hasActiveCharacter() || m_gameOverDelay < 0.0f) {
        return;
    }
    // postPhysicsStep takes this off the game speed on each step, so a speed of 2 runs down to 0
    // in about 20 steps.
    m_speedSlowdown = 0.1f;
    m_countdownHold = true;
    holdForCountdown(m_interfaceScreen);
    if (m_interfaceScreen != nullptr) {
        const std::shared_ptr<KXBaseModelScreen>& model = m_interfaceScreen->model();
        // A screen without this attribute yields null from the cast and keeps its music playing.
        auto* stopMusic = model ? dynamic_cast<KXAttributeBool*>(model->attribute("Stop BGM on Death")) : nullptr;
        if (stopMusic != nullptr && stopMusic->value()) {
            m_interfaceScreen->stopBackgroundMusic();
        }
    }
    m_gameOverDelay -= dt;
    if (m_gameOverDelay < 0.0f) {
        endGame(true);
    }
}

// Called when an interface is added and again on each countdown frame, so a screen swapped in
// midway is held as well. It does nothing with a null screen, without a navigation or when
// countdownHoldsInterface says no.
void KXPScreenScene::holdForCountdown(KXPScreen* screen)
{
    if (screen != nullptr && g_navigation != nullptr && countdownHoldsInterface()) {
        g_navigation->setInterfaceControlsEnabled(screen, false);
    }
}

// Must run right after the physics step. Objects are updated first, so that distance, level growth
// and the magnet work from current positions; removals come last, so that no loop before them
// meets a freed object.
void KXPScreenScene::postPhysicsStep(float dt)
{
    // Object updates; children added during the pass are updated in it too. Removed objects are
    // held until the end of the step.
    std::vector<KXPObject*> removed;
    // Index and count are read afresh on each turn, and the array once more after the update,
    // because an object's update may add or remove children, itself included. An iterator or a
    // stored count would go stale.
    for (unsigned int i = 0;; ++i) {
        sg::SGArray* children = m_camera->getChildren();
        if (children == nullptr || i >= children->count()) {
            break;
        }
        static_cast<sg::SGNode*>(children->objectAtIndex(i))->update(dt);
        children = m_camera->getChildren();
        if (children == nullptr || i >= children->count()) {
            break;
        }
        auto* object = dynamic_cast<KXPObject*>(static_cast<sg::SGObject*>(children->objectAtIndex(i)));
        if (object == nullptr) {
            continue;
        }
        removeIfOutsideDeletionArea(object);
        // A child inserted before this index pushes the others up, so the same object can come
        // round twice; the search keeps it in the list once. The reference keeps it alive until
        // the removal below, even if something else drops it first.
        if (object->getState() == KXPObjectStateRemoved &&
            std::find(removed.begin(), removed.end(), object) == removed.end()) {
            object->retain();
            removed.push_back(object);
        }
    }

    // Game speed.
    float speed = m_gameplay->currentGameSpeed();
    // A slowdown replaces both the growth and the lower limit, which lets the speed fall to 0 even
    // when gameSpeedMin is higher. In the normal case the maximum is applied last and so wins if
    // the two limits conflict.
    if (m_speedSlowdown > 0.0f) {
        speed = std::max(0.0f, speed - m_speedSlowdown);
    } else {
        speed += m_gameplay->gameSpeedIncrease();
        speed = std::max(speed, m_gameplay->gameSpeedMin());
        speed = std::min(speed, m_gameplay->gameSpeedMax());
    }
    m_gameplay->setCurrentGameSpeed(speed);

    countDistance();

    // Level generation: at most one section per step.
    const sg::SGPoint d = m_gameplay->gameplayDirection();
    const sg::SGPoint o = m_camera->getLastMove();
    // Adds the part of the camera's move that lies along the play direction: direction (1, 0) and
    // move (4, 3) add 4. Moving backwards lowers the horizon, and no section is added until that
    // ground is covered again.
    m_generationHorizon += d.x * o.x + d.y * o.y;
    if (m_generationHorizon > m_nextSectionAt) {
        std::shared_ptr<KXModelLevelSection> section = chooseNextSection(m_nextSectionAt);
        // addLevelSection returns how far the section reaches, which sets the place of the next
        // one: from 1000, a section of 480 moves the mark to 1480.
        m_nextSectionAt += addLevelSection(section, m_nextSectionAt);
    }

    // Background layers stay on the screen while the camera moves.
    for (unsigned int i = 0; i < m_backgroundLayers->count(); ++i) {
        auto* layer = static_cast<KXPObjectBackgroundLayer*>(m_backgroundLayers->objectAtIndex(i));
        layer->scroll(o.x + o.y, dt);
        layer->setPosition(layer->getPosition() + o);
    }

    if (m_magnetActive) {
        applyMagnet();
    }

    // Removal.
    std::vector<KXPObjectAsset*> assets;
    for (KXPObject* object : removed) {
        if (auto* asset = dynamic_cast<KXPObjectAsset*>(object)) {
            assets.push_back(asset);
        }
    }
    if (!assets.empty()) {
        // Destroying a body in Box2D also destroys the joints attached to it, so the controller
        // has to let go of its motor joints before the objects and their bodies go.
        m_inputController->removeMotorJointsOf(assets);
    }
    for (KXPObject* object : removed) {
        if (object->getType() == KXPObjectTypeMirror) {
            removeMirror(object);
        }
        // The object may have left its parent during the updates; its own reference from the
        // collecting loop is still owed and is released in either case.
        if (object->getParent() != nullptr) {
            object->removeFromParentAndCleanup(true);
        }
        object->release();
    }
}

// Scores progress along the play direction only. The first call just records where the run starts.
// Falling back leaves the mark where it was, so lost ground is not paid twice: with the mark at
// 100, a multiplier of 1 and direction (1, 0), going to 90 adds nothing and then reaching 110 adds
// 10.
void KXPScreenScene::countDistance()
{
    if (!m_inputController->hasActiveCharacter()) {
        return;
    }
    KXPInputController* current = KXPInputController::current();
    const sg::SGPoint p = (current != nullptr ? current : m_inputController)->trackedPoint();
    const sg::SGPoint d = m_gameplay->gameplayDirection();
    const float q = d.x * p.x + d.y * p.y;
    if (m_lastProjection == kNoProjection) {
        m_lastProjection = q;
        return;
    }
    const float gained = (q - m_lastProjection) * m_gameplay->scoreMultiplier();
    if (gained < 0.0f) {
        return;
    }
    KXPScoreEntry& scene = KXPScoreStore::current();
    KXPScoreEntry& global = KXPScoreStore::global();
    scene.distance.add(gained);
    // A scene without a name scores in the global entry itself: counted once.
    if (&scene != &global) {
        global.distance.add(gained);
    }
    m_lastProjection = q;
}

// Draws powerups with a body towards the tracked point, harder the closer they are. At distance
// 200, rest is 0.5 and f is 0.875, leaving 175 after one step; at 40, f is 0.271, leaving about
// 10.8. At the edge of the range f nears 1, so the pull sets in without a jump.
void KXPScreenScene::applyMagnet()
{
    sg::SGArray* children = m_camera->getChildren();
    if (children == nullptr) {
        return;
    }
    const sg::SGPoint t = m_inputController->trackedPoint();
    for (unsigned int i = 0; i < children->count(); ++i) {
        auto* object = dynamic_cast<KXPObject*>(static_cast<sg::SGObject*>(children->objectAtIndex(i)));
        if (object == nullptr || object->getType() != KXPObjectTypePowerup || object->getBody() == nullptr) {
            continue;
        }
        const sg::SGPoint position = object->getPosition();
        const float r = sg::pointDistance(position, t);
        if (r >= kMagnetRange) {
            continue;
        }
        const float rest = 1.0f - r / kMagnetRange;
        const float f = 1.0f - rest * rest * rest;
        const sg::SGPoint target = t + (position - t) * f;
        b2Body* body = object->getBody();
        // The body is moved rather than the node, with points converted to the metres Box2D works
        // in, and the angle is kept.
        body->SetTransform(b2Vec2(target.x * KXPObjectAsset::kMetresPerPoint, target.y * KXPObjectAsset::kMetresPerPoint),
                           body->GetAngle());
    }
}

// Marks an object as removed once it lies wholly beyond the back edge or one of the two side edges
// of an area around the window. The front edge is not tested, since objects ahead are still to be
// reached. It only sets the state; postPhysicsStep, which calls this before it looks at the state,
// does the removing.
void KXPScreenScene::removeIfOutsideDeletionArea(KXPObject* object)
{
    if (object == nullptr || m_camera == nullptr) {
        return;
    }
    const int type = object->getType();
    const int state = object->getState();
    // These kinds stay however far away they are. A character becomes removable once it is dying,
    // and an activated powerup must stay because it goes on working away from the place where it
    // was found.
    if (type == KXPObjectTypeBackground || (type == KXPObjectTypeCharacter && state != KXPObjectStateDying) ||
        state == KXPObjectStateRemoved || type == KXPObjectTypeText || isActivatedPowerup(object) ||
        type == KXPObjectTypeGroup) {
        return;
    }
    // An object carrying an activated powerup is spared too, as removing the parent would take the
    // powerup with it.
    if (sg::SGArray* children = object->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            if (isActivatedPowerup(static_cast<sg::SGNode*>(children->objectAtIndex(i)))) {
                return;
            }
        }
    }

    const float a = -m_gameplay->gameplayAngleDirection() * kDegreesToRadians;
    const sg::SGSize win = sg::SGDirector::sharedDirector()->getWinSize();
    const sg::SGPoint c(win.width / 2.0f, win.height / 2.0f);
    const float back = m_gameplay->backDeletionThreshold();
    const float sides = m_gameplay->sidesDeletionThreshold();
    // A threshold of -1 switches off the test of that edge below, but the area still needs a size
    // to be built, so 300 or 550 stands in for it. Otherwise the threshold is the margin beyond
    // the window: 300 with a width of 480 gives a half width of 540.
    const float hx = (back == -1.0f ? 300.0f : back) + win.width / 2.0f;
    const float hy = (sides == -1.0f ? 550.0f : sides) + win.height / 2.0f;

    const sg::SGPoint corners[4] = {c + sg::SGPoint(hx, -hy), c + sg::SGPoint(-hx, -hy), c + sg::SGPoint(-hx, hy),
                                    c + sg::SGPoint(hx, hy)};
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (const sg::SGPoint& corner : corners) {
        const sg::SGPoint p = rotateAbout(corner, c, a);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // Takes the corners from window coordinates to those of the camera's children, where the
    // object's bounding box is measured.
    const sg::SGPoint shift = m_camera->getPosition() + visibleOriginOffset();
    const sg::SGPoint boxCorners[4] = {sg::SGPoint(maxX, minY), sg::SGPoint(minX, minY), sg::SGPoint(minX, maxY),
                                       sg::SGPoint(maxX, maxY)};
    sg::SGPoint q[4];
    for (int i = 0; i < 4; ++i) {
        q[i] = rotateAbout(boxCorners[i], c, a) - shift;
    }

    const sg::SGRect r = object->boundingBox();
    const sg::SGPoint m(r.getMidX(), r.getMidY());
    // The edges are side, back, side for i = 0, 1, 2, and the fourth one, in front, is left out.
    for (int i = 0; i < 3; ++i) {
        if (i == 1 ? back == -1.0f : sides == -1.0f) {
            continue;
        }
        const float angle = a - (90.0f + i * 90.0f) * kDegreesToRadians;
        // Points outwards through the tested edge, half the object's size long, so m + v is the
        // object's outer end and m - v its inner end.
        const sg::SGPoint v(std::cos(angle) * r.size.width / 2.0f, std::sin(angle) * r.size.height / 2.0f);
        float s = 0.0f;
        float t = 0.0f;
        // s is where the edge crosses, from 0 at the outer end to 1 at the inner end; above 1 even
        // the inner end is outside. With the back edge at x = -300, an object 40 wide centred at
        // -330 spans -350 to -310 and gives 50 / 40 = 1.25, so it goes; centred at -310 it gives
        // 0.75 and stays.
        if (sg::pointLinesIntersect(m + v, m - v, q[i], q[i + 1], &s, &t) && s > 1.0f) {
            object->setState(KXPObjectStateRemoved);
            return;
        }
    }
}

// Pause

void KXPScreenScene::setObjectsPaused(sg::SGNode* node, bool pause)
{
    if (node == nullptr) {
        return;
    }
    if (sg::SGArray* children = node->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            setObjectsPaused(static_cast<sg::SGNode*>(children->objectAtIndex(i)), pause);
        }
    }
    // Image animations are paused one by one throughout the subtree, because the early return in
    // update only stops what the scene itself steps.
    if (auto* animation = dynamic_cast<KXPAnimationObject*>(node)) {
        if (pause) {
            animation->pauseImages();
        } else {
            animation->resumeImages();
        }
    }
}

// Touches the game sound channel alone, so sounds on other channels, such as those of a menu in
// front, are not affected.
void KXPScreenScene::pauseObjectsAndSounds(bool pause)
{
    setObjectsPaused(m_camera, pause);
    if (pause) {
        KXSound::pauseAll(kKXSoundChannelGame);
    } else {
        KXSound::resumeAll(kKXSoundChannelGame);
    }
}

// Comes from the pause button or, with a null sender, from the back key. The button's name chooses
// the connection to open, with "Pause" when there is no name. If the navigation has nowhere to go
// the world keeps running, so the player is not left in a pause without a screen to leave it by.
void KXPScreenScene::pauseGame(sg::SGObject* sender)
{
    if (m_paused || m_gameOver) {
        return;
    }
    std::string port;
    if (std::shared_ptr<KXModelObjectButton> button = buttonModelOf(sender)) {
        port = button->name();
    }
    if (port.empty()) {
        port = "Pause";
    }
    if (g_navigation == nullptr || !g_navigation->openUiConnection(port)) {
        return;
    }
    // Must come before rebuildInterface, which would otherwise record the pause screen as an
    // interface the world runs under, and stepping back to it would then end the pause.
    setPaused(true);
    rebuildInterface();
}

void KXPScreenScene::resume()
{
    setPaused(false);
    setButtonsVisible(true);
    resetNodeAnimations();
    playScreenMusic();
}

void KXPScreenScene::resumeFromChildScreen()
{
    resume();
}

// Replaces the interface screen with the one the navigation now names, so callers must move the
// navigation first, as pauseGame and popInterface do. With no name, or when the screen cannot be
// made, the old one is still removed and m_interfaceScreen stays null.
void KXPScreenScene::rebuildInterface()
{
    // Asked before the old screen is removed, since the answer depends on that screen and it may
    // be freed just below.
    const bool leavingWatcher = KXPObjectEventObserver::watchesGameOver(m_interfaceScreen);
    if (m_interfaceScreen != nullptr) {
        m_interfaceScreen->removeFromParentAndCleanup(true);
        m_interfaceScreen = nullptr;
    }
    const std::string name = g_navigation != nullptr ? g_navigation->currentInterfaceName() : std::string();
    // Stepping back to a play interface ends the world's pause: settled before the screen is made,
    // so that it comes in front of the world as the world will run under it.
    const bool resumes = m_paused && m_playInterfaceNames.count(name) != 0;
    if (resumes) {
        m_paused = false;
    }
    const bool made = !name.empty() && addInterfaceScreen(name);
    // After the end, a screen that takes the place of one watching for the end shows the end (the
    // game-over screen its observer leads to); the screens opened above it (a menu, a shop) were
    // reached from it.
    if (m_gameOver && made && leavingWatcher && !KXPObjectEventObserver::watchesGameOver(m_interfaceScreen)) {
        m_endInterfaceIndex = g_navigation->currentInterfaceIndex();
    }
    if (resumes) {
        settleObjectsPause();
    } else if (!m_paused) {
        // While the world runs, whatever interface is shown counts as one to play under, so a
        // later step back to it from a pause will resume.
        m_playInterfaceNames.insert(name);
    }
    if (made) {
        m_interfaceScreen->update(0.0f);
    }
}

// Steps back one interface. When popUi reports that there is nothing to step back to, the present
// screen stays as it is.
void KXPScreenScene::popInterface()
{
    if (g_navigation != nullptr && g_navigation->popUi()) {
        rebuildInterface();
    }
}

// Effects

void KXPScreenScene::shake(float strength)
{
    playerLog("[KXPScreenScene] - shake: %f", static_cast<double>(strength));
    // The strength is really the time left in seconds, lowered by update: 3 shakes in full for two
    // seconds and fades over the third. Zero stops at once and puts the scene back at its origin.
    m_shakeTime = strength;
    if (strength == 0.0f) {
        setPosition(sg::SGPoint(0.0f, 0.0f));
    }
}

// Expects m_flashSprite to exist; both callers check it. The scale is worked out from the sprite's
// unscaled size, so repeated calls do not add up: a sprite made 576 wide over a visible width of
// 600 gets 600 * 1.2 / 576 = 1.25.
void KXPScreenScene::coverWindowWithFlash()
{
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    const sg::SGSize visible = director->getVisibleSize();
    const sg::SGSize made = m_flashSprite->getContentSize();
    // Without a view, or with an empty sprite, the flash keeps the window size it was made with.
    if (visible.width <= 0.0f || visible.height <= 0.0f || made.width <= 0.0f || made.height <= 0.0f) {
        return;
    }
    // A fifth more than the area on each axis, as made: a shaken scene still leaves no edge bare.
    const sg::SGPoint origin = director->getVisibleOrigin();
    m_flashSprite->setPosition(sg::SGPoint(origin.x + visible.width / 2.0f, origin.y + visible.height / 2.0f));
    m_flashSprite->setScaleX(visible.width * 1.2f / made.width);
    m_flashSprite->setScaleY(visible.height * 1.2f / made.height);
}

// Starts at full opacity and fades over the given seconds in update. The duration is stored twice
// because one copy counts down while the other stays as the divisor. Zero hides the sprite
// straight away.
void KXPScreenScene::flash(float duration)
{
    playerLog("[KXPScreenScene] - flash: %f", static_cast<double>(duration));
    m_flashTime = duration;
    m_flashDuration = duration;
    if (duration == 0.0f && m_flashSprite != nullptr) {
        m_flashSprite->setOpacity(0);
    }
}

// Teleports, spawned objects and mirrors

void KXPScreenScene::queueTeleport(KXPObject* object, KXPObject* teleport)
{
    if (object == nullptr) {
        return;
    }
    // Keeps the object and its model usable until processTeleportQueue has remade it, even if it
    // leaves the scene before then.
    object->retain();
    KXPTeleportRequest request;
    request.object = object;
    request.teleport = teleport;
    // Motion is copied now, because by the time the queue runs the body may have changed or gone.
    if (b2Body* body = object->getBody()) {
        request.damping = body->GetLinearDamping();
        request.velocityX = body->GetLinearVelocity().x;
        request.velocityY = body->GetLinearVelocity().y;
    }
    m_teleportQueue.push_back(request);
}

// An object is not moved but made anew from its model at the teleport; damping, velocity, tag and
// component activity are then copied over so that it carries on as before. If it cannot be made,
// the request is dropped and its reference still released.
void KXPScreenScene::processTeleportQueue()
{
    // Teleports queued while these are processed wait for the next frame.
    std::vector<KXPTeleportRequest> requests;
    requests.swap(m_teleportQueue);
    for (KXPTeleportRequest& request : requests) {
        KXPObjectAsset* made = recreateObjectAt(request.object->model(), request.teleport);
        if (made != nullptr) {
            if (b2Body* body = made->getBody()) {
                body->SetLinearDamping(request.damping);
                // A static body does not move in Box2D, so it is given no velocity.
                if (body->GetType() != b2_staticBody) {
                    const b2Vec2 velocity(request.velocityX, request.velocityY);
                    if (velocity.x != 0.0f || velocity.y != 0.0f) {
                        body->SetAwake(true);
                    }
                    body->SetLinearVelocity(velocity);
                }
            }
            made->setTag(request.object->getTag());
            made->copyComponentActivity(*request.object);
            remakeLinkers(made);
        }
        request.object->release();
    }
}

// Builds an object from its model at the target's place, or at the origin without a target. Null
// means it could not be made or was dropped again, so callers must check. The camera owns the
// result through its child list.
KXPObjectAsset* KXPScreenScene::recreateObjectAt(const std::shared_ptr<KXBaseModelObject>& model, sg::SGNode* target)
{
    if (!model || m_camera == nullptr) {
        return nullptr;
    }
    KXPObjectAsset* object = KXPObjectAsset::createAsset(model);
    if (object == nullptr) {
        return nullptr;
    }
    object->setPosition(sg::SGPoint(0.0f, 0.0f));
    m_camera->addChild(object, model->zDepth());
    if (target != nullptr) {
        // Combines the object's own transform with the target's and reads position, angle and
        // scale back out of the matrix. With a = 0 and b = -2 the angle is atan2(2, 0), 90
        // degrees, and the horizontal scale is 2.
        const sg::SGAffineTransform t =
            sg::affineTransformConcat(object->nodeToParentTransform(), target->nodeToParentTransform());
        object->setPosition(sg::SGPoint(t.tx, t.ty));
        // atan2 keeps the quadrant (a half turn stays 180) and never divides by zero.
        object->setRotation(std::atan2(-t.b, t.a) * kRadiansToDegrees);
        object->setScaleX(std::sqrt(t.a * t.a + t.b * t.b));
        object->setScaleY(std::sqrt(t.c * t.c + t.d * t.d));
    }
    object->setSpawning(model->hasSpawner());
    object->setWorldLayer(m_camera);
    object->createPhysicsBody(m_world, false);
    // A character that gets no body could not take part in the physics, so it is taken out again
    // and reported as a failure.
    if (object->getType() == KXPObjectTypeCharacter && object->getBody() == nullptr) {
        object->setState(KXPObjectStateRemoved);
        object->removeFromParentAndCleanup(true);
        return nullptr;
    }
    object->update(0.0f);
    return object;
}

// Puts an object that was already made into the world at the spawner's place and gives it a body.
// Without a spawner it keeps its own position and goes to depth 1000.
void KXPScreenScene::placeSpawnedObject(KXPObject* object, sg::SGNode* spawner)
{
    if (object == nullptr || m_camera == nullptr) {
        return;
    }
    int z = 1000;
    if (spawner != nullptr) {
        // Goes through world coordinates because a spawner may sit several levels deep, where its
        // own transform alone would not give its place under the camera.
        const sg::SGAffineTransform t =
            sg::affineTransformConcat(spawner->nodeToWorldTransform(), m_camera->worldToNodeTransform());
        object->setPosition(sg::SGPoint(t.tx, t.ty));
        object->setRotation(std::atan2(-t.b, t.a) * kRadiansToDegrees);
        object->setScaleX(std::sqrt(t.a * t.a + t.b * t.b));
        const float scaleY = std::sqrt(t.c * t.c + t.d * t.d);
        // The square root loses the sign, so a flip is recovered from the diagonal: a = 1 and d =
        // -1 give a vertical scale of -1. When both are negative it is a half turn, which the
        // rotation already expresses, and the scale stays positive.
        object->setScaleY(t.d * t.a < 0.0f ? -scaleY : scaleY);
        sg::SGNode* parent = spawner->getParent();
        // An object from a nested spawner is drawn relative to the spawner's parent: parent depth
        // 5 and own depth 2 give 7. Directly under the camera its own depth is enough.
        z = parent == m_camera || parent == nullptr ? object->getZOrder() : parent->getZOrder() + object->getZOrder();
    }
    m_camera->addChild(object, z);
    object->setWorldLayer(m_camera);
    if (auto* asset = dynamic_cast<KXPObjectAsset*>(object)) {
        asset->createPhysicsBody(m_world, false);
    }
}

// Mirrors are captured first, by drawing the scene through the function passed in, and the real
// drawing follows. That function calls the base class visit rather than this one, otherwise each
// capture would start another without end.
void KXPScreenScene::visit()
{
    if (!m_mirrors.empty()) {
        KXPObjectAssetMirror::captureMirrors(m_mirrors, m_interfaceScreen, [this] { KXPScreen::visit(); });
    }
    KXPScreen::visit();
}

// The list holds bare pointers without a reference, so a mirror has to be taken out before it is
// freed; postPhysicsStep and forgetGoneMirror see to that. Objects of another type are ignored.
void KXPScreenScene::addMirror(KXPObject* mirror)
{
    if (mirror != nullptr && mirror->getType() == KXPObjectTypeMirror) {
        m_mirrors.push_back(mirror);
    }
}

void KXPScreenScene::removeMirror(KXPObject* mirror)
{
    // Drops all entries for the mirror, so one added twice is fully gone, and one not in the list
    // changes nothing.
    m_mirrors.erase(std::remove(m_mirrors.begin(), m_mirrors.end(), mirror), m_mirrors.end());
}

// Powerups and enemies

void KXPScreenScene::killAllEnemies()
{
    if (m_camera == nullptr) {
        return;
    }
    std::vector<KXPObjectAsset*> assets;
    // The whole subtree is gathered before any state changes, so enemies nested in groups are
    // found and the walk is not disturbed by what a state change does to the tree.
    collectAssets(m_camera, assets);
    for (KXPObjectAsset* asset : assets) {
        // The type is tested as a bit here, not for equality as elsewhere. Units that are asleep,
        // hidden or not destroyed by collision survive. The others are set to dying rather than
        // removed, which leaves their ending to their own updates.
        if ((asset->getType() & KXPObjectTypeUnit) != 0 && asset->destroyKind() == kDestroyCollision &&
            asset->isAwake() && asset->isVisible() && asset->objectType() == kEnemyObjectType) {
            asset->setState(KXPObjectStateDying);
        }
    }
}

// Looks through the camera's direct children and returns the first match in child order, or null.
// Passing the asking powerup as the exception lets it look for another of its own kind without
// finding itself.
KXPObject* KXPScreenScene::findActivePowerup(const std::string& kind, KXPObject* except)
{
    sg::SGArray* children = m_camera != nullptr ? m_camera->getChildren() : nullptr;
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        auto* object = dynamic_cast<KXPObject*>(static_cast<sg::SGObject*>(children->objectAtIndex(i)));
        if (object == nullptr || object == except || !isActivatedPowerup(object)) {
            continue;
        }
        auto model = std::dynamic_pointer_cast<KXModelObjectAssetPowerup>(object->model());
        if (model && model->powerupType() == kind) {
            return object;
        }
    }
    return nullptr;
}

// The asking teleport is in the result as well if it has the same group, so a caller looking for
// an exit has to skip it. Groups match by exact equality, which suits numbers copied from the
// model but not computed ones.
std::vector<KXPObject*> KXPScreenScene::teleportsOfGroup(float groupId)
{
    std::vector<KXPObject*> teleports;
    sg::SGArray* children = m_camera != nullptr ? m_camera->getChildren() : nullptr;
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        auto* object = dynamic_cast<KXPObject*>(static_cast<sg::SGObject*>(children->objectAtIndex(i)));
        if (object == nullptr || object->getType() != KXPObjectTypeTeleport) {
            continue;
        }
        auto model = std::dynamic_pointer_cast<KXModelObjectTeleport>(object->model());
        if (model && model->groupID() == groupId) {
            teleports.push_back(object);
        }
    }
    return teleports;
}

// Keys, highlight, banner and touches

namespace {

// The pad action a key holds down: the directions move, the centre and a controller's A, X and Y
// jump; 0 for any other key.
int padActionOf(int keyCode)
{
    // The numbers are Android key codes.
    switch (keyCode) {
    case 19: return KXPInputActionMoveUp;
    case 20: return KXPInputActionMoveDown;
    case 21: return KXPInputActionMoveLeft;
    case 22: return KXPInputActionMoveRight;
    case 23:
    case 96:
    case 99:
    case 100: return KXPInputActionJump;
    default: return 0;
    }
}

// The key being delivered as a holder of the pad action: Return, Space and a controller's buttons
// each hold it apart, though some share a code.
KXPInputController::ActionHolder keyHolder(int keyCode)
{
    return KXPInputController::ActionHolder::ofKey(KXPInputController::deliveredKey(keyCode));
}

} // namespace

void KXPScreenScene::keyDown(int keyCode)
{
    // The interface hears the key first. If that pauses the run, the check of m_paused below
    // already sees it, and the same key does not also move the character.
    if (m_interfaceScreen != nullptr && g_navigation != nullptr) {
        g_navigation->interfaceKeyDown(m_interfaceScreen, keyCode);
    }
    // A paused run hears no key: the screen in front of it takes the key alone, and the release,
    // before or after the resume, finds no hold of the run's to end.
    const int code = padActionOf(keyCode);
    if (code != 0 && !m_paused) {
        m_inputController->pressAction(code, nullptr, keyHolder(keyCode));
    }
}

void KXPScreenScene::keyUp(int keyCode)
{
    if (m_interfaceScreen != nullptr) {
        m_interfaceScreen->keyUp(keyCode);
    }
    // The key lets go of what its own press holds: a controller's A, X and Y end their hold of the
    // jump as the centre does; the action goes on while another key, button or finger holds it.
    const int code = padActionOf(keyCode);
    // Not tied to the pause, unlike the press: a key that went down before the pause must still
    // end its hold, or the character would go on moving after the resume.
    if (code != 0) {
        m_inputController->releaseAction(code, nullptr, keyHolder(keyCode));
    }
}

// Ends the key's hold on the run as keyUp does, but without telling the interface screen of a
// release.
void KXPScreenScene::keyCancelled(int keyCode)
{
    const int code = padActionOf(keyCode);
    if (code != 0) {
        m_inputController->releaseAction(code, nullptr, keyHolder(keyCode));
    }
}

void KXPScreenScene::keyBackClicked()
{
    // After the end the key restarts the run from the screen in front (the one that shows the end,
    // or one stepped back to below it), except on a screen reached from the end screen (a menu, a
    // shop): that one takes the key as its own back.
    if (m_gameOver && m_interfaceScreen != nullptr && g_navigation != nullptr &&
        g_navigation->currentInterfaceIndex() > m_endInterfaceIndex) {
        m_interfaceScreen->keyBackClicked();
        return;
    }
    playerLog("[KXPScreenScene] - key back clicked");
    if (m_gameOver) {
        if (m_interfaceScreen != nullptr && g_navigation != nullptr) {
            g_navigation->interfaceRestart(m_interfaceScreen);
        }
        return;
    }
    // During a run the key pauses if the interface offers a pause button. Once paused, the same
    // key steps back one screen, and arriving at a play interface resumes the world through
    // rebuildInterface.
    if (m_interfaceScreen != nullptr && m_interfaceScreen->findButton("kPauseButton") != nullptr && !m_paused) {
        pauseGame(nullptr);
    } else {
        popInterface();
    }
}

void KXPScreenScene::holdHighlightedButton(const sg::SGPressRecord::Holder& key)
{
    if (m_interfaceScreen != nullptr) {
        m_interfaceScreen->holdHighlightedButton(key);
    }
}

void KXPScreenScene::pressHighlightedButton(const sg::SGPressRecord::Holder& key)
{
    if (m_interfaceScreen != nullptr) {
        m_interfaceScreen->pressHighlightedButton(key);
    }
}

void KXPScreenScene::moveHighlight(int direction)
{
    if (m_interfaceScreen != nullptr) {
        m_interfaceScreen->moveHighlight(direction);
    }
}

// The interface in front decides when it has a model; the world's own setting counts only without
// one.
bool KXPScreenScene::isBannerDue()
{
    if (m_interfaceScreen != nullptr && m_interfaceScreen->model()) {
        return m_interfaceScreen->model()->shouldShowBanner();
    }
    return m_model && m_model->shouldShowBanner();
}

void KXPScreenScene::setTouchEnabled(bool enabled)
{
    sg::SGLayer::setTouchEnabled(enabled);
    // The child layer receives touches separately, so it has to follow the scene's setting; if
    // there is none, the cast gives null and nothing happens.
    if (auto* child = dynamic_cast<sg::SGLayer*>(getChildByTag(kChildTouchLayerTag))) {
        child->setTouchEnabled(enabled);
    }
}

std::shared_ptr<KXBaseModelScreen> KXPScreenScene::screenModelForName(const std::string& name)
{
    if (name.empty()) {
        return nullptr;
    }
    return KXBaseModelScreenScene::sceneWithKey(name);
}

void KXPScreenScene::applyScoreReset(sg::SGNode* screenNode)
{
    auto* screen = dynamic_cast<KXPScreen*>(screenNode);
    if (screen == nullptr || !screen->model()) {
        return;
    }
    // The return at the end of the body makes the first score component the one that counts;
    // further ones are ignored, and a screen without any resets nothing.
    for (const auto& score : screen->model()->children<KXModelComponentScore>()) {
        KXPScoreStore::reset(score->resetDistance(), score->resetPoints(), score->resetCoins(), false);
        return;
    }
}
