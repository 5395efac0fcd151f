/*
 * Keeps track of the current world scene and the current interface screen, moves between them
 * along named ports of the screen graph or by key, and builds the scene object that shows the
 * result. Three pieces of shared state carry this: the scene name, the interface stack with its
 * index, and the retained built scene. A move resolves its target, changes the name or the stack,
 * and drops the built scene when that no longer fits. The next call of currentScene() then builds
 * a new one, which the calling screen presents. An empty scene name means that no world is open
 * and the interface screen itself is the scene.
 */
#include "player/screens/KXPScreensController.h"

#include <algorithm>

#include "audio/sound/KXSound.h"
#include "audio/sound/KXSoundChannel.h"
#include "description/attributes/KXBaseAttribute.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/screens/KXBaseNode.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXModelScreenScene.h"
#include "description/models/screens/KXNodeScene.h"
#include "description/models/screens/KXNodeUI.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGArray.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXSwitchStates.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPTransitionState.h"

namespace {

// Seeds the stack at construction and in reset(). While it is the current interface,
// currentScene() creates the interface screen in loading mode, and openUiConnection() removes it
// from the stack on the way out.
const char* const kStartScreenKey = "KXPScreenStart";

// The "Key" of the screen of a node; empty without a node or a screen.
template <class Node>
std::string screenKeyOf(const std::shared_ptr<Node>& node)
{
    if (!node) {
        return std::string();
    }
    const std::shared_ptr<KXModelScreen> screen = node->screen();
    return screen ? screen->key() : std::string();
}

// Logs a game-scene call that is not wired yet.
void missingCall(const char* name)
{
    playerLog("[KXPScreensController] game scene call %s is not available", name);
}

} // namespace

// Asks the shared instance at each call, so the query handed out by the constructor follows later
// scene changes. It must not run before shared() has returned for the first time, since entering
// the initialisation of a local static again from within itself is undefined.
std::string KXPScreensController::sharedSceneName()
{
    return shared()->sceneName();
}

// Created on first use and held by a plain pointer, so no destructor runs at program exit and the
// built scene is not released there.
KXPScreensController* KXPScreensController::shared()
{
    static KXPScreensController* instance = new KXPScreensController();
    return instance;
}

// The key alone decides which scene is made; the model passed beside it is ignored, so a node
// without a scene model still gets its scene.
KXPScreensController::SceneFactory KXPScreensController::gameSceneFactory()
{
    return [](const std::shared_ptr<KXModelScreenScene>&, const std::string& key) {
        return KXPScreenScene::createScene(key);
    };
}

// Wraps the game scene's methods in function objects that take a plain screen layer, so the
// switching code below needs no concrete scene type. The helper is captured by value because the
// calls outlive this function.
KXPScreensController::GameSceneCalls KXPScreensController::gameSceneDirectCalls()
{
    // Each call acts on the layer's game scene; a layer that is no game scene is logged and skipped.
    auto sceneOf = [](KXPScreen* layer, const char* name) -> KXPScreenScene* {
        KXPScreenScene* scene = layer != nullptr ? layer->asScreenScene() : nullptr;
        if (scene == nullptr) {
            missingCall(name);
        }
        return scene;
    };
    GameSceneCalls calls;
    // Passes the layer on unchecked by the helper, unlike the calls below, so applyScoreReset
    // receives whatever layer it is given and nothing is logged here.
    calls.applyScoreReset = [](KXPScreen* layer) { KXPScreenScene::applyScoreReset(layer); };
    calls.applyRestart = [sceneOf](KXPScreen* layer, int operation) {
        if (KXPScreenScene* scene = sceneOf(layer, "applyRestart")) {
            scene->applyRestart(operation);
        }
    };
    // A layer that is no game scene answers false, so a caller reads it as a game that is not
    // over. isPaused below answers in the same way.
    calls.isGameOver = [sceneOf](KXPScreen* layer) {
        KXPScreenScene* scene = sceneOf(layer, "isGameOver");
        return scene != nullptr && scene->isGameOver();
    };
    calls.rebuildInterface = [sceneOf](KXPScreen* layer) {
        if (KXPScreenScene* scene = sceneOf(layer, "rebuildInterface")) {
            scene->rebuildInterface();
        }
    };
    calls.pauseGame = [sceneOf](KXPScreen* layer, sg::SGObject* sender) {
        if (KXPScreenScene* scene = sceneOf(layer, "pauseGame")) {
            scene->pauseGame(sender);
        }
    };
    calls.popInterface = [sceneOf](KXPScreen* layer) {
        if (KXPScreenScene* scene = sceneOf(layer, "popInterface")) {
            scene->popInterface();
        }
    };
    calls.endGame = [sceneOf](KXPScreen* layer, bool death) {
        if (KXPScreenScene* scene = sceneOf(layer, "endGame")) {
            scene->endGame(death);
        }
    };
    calls.setPauseRequest = [sceneOf](KXPScreen* layer, bool pause) {
        if (KXPScreenScene* scene = sceneOf(layer, "setPauseRequest")) {
            scene->setPauseRequest(pause);
        }
    };
    calls.isPaused = [sceneOf](KXPScreen* layer) {
        KXPScreenScene* scene = sceneOf(layer, "isPaused");
        return scene != nullptr && scene->isPaused();
    };
    calls.setPaused = [sceneOf](KXPScreen* layer, bool pause) {
        if (KXPScreenScene* scene = sceneOf(layer, "setPaused")) {
            scene->setPaused(pause);
        }
    };
    return calls;
}

// The default factory and calls are in place before the hooks are installed. The navigation is
// handed out by address, so this object has to outlive its use by the game scenes.
KXPScreensController::KXPScreensController()
    : m_sceneFactory(gameSceneFactory()), m_calls(gameSceneDirectCalls())
{
    m_interfaceStack.push_back(kStartScreenKey);
    m_currentInterface = 0;
    KXPCurrentSceneName::setQuery(&KXPScreensController::sharedSceneName);
    KXPScreenScene::setNavigation(&m_navigation);
}

// Returns the names, the stack and the start section to their first state and gives up the built
// scene. The factory and the calls stay as they are, no score operation runs and no sound is
// stopped.
void KXPScreensController::reset()
{
    m_sceneName.clear();
    m_interfaceStack.assign(1, kStartScreenKey);
    m_currentInterface = 0;
    if (m_builtScene != nullptr) {
        m_builtScene->release();
        m_builtScene = nullptr;
    }
    m_startSectionId = 0;
}

std::string KXPScreensController::currentInterfaceName() const
{
    // Covers the index -1 that clearStack() leaves, so callers get an empty name and not an access
    // outside the stack.
    if (m_currentInterface < 0 || m_currentInterface >= static_cast<int>(m_interfaceStack.size())) {
        return std::string();
    }
    return m_interfaceStack[static_cast<std::size_t>(m_currentInterface)];
}

// Nodes and ports

std::shared_ptr<KXNodeScene> KXPScreensController::currentSceneNode() const
{
    if (m_sceneName.empty()) {
        return nullptr;
    }
    return KXBaseNode::worldNodeWithKey(m_sceneName);
}

std::shared_ptr<KXNodeUI> KXPScreensController::currentUiNode() const
{
    if (m_currentInterface < 0) {
        return nullptr;
    }
    return KXBaseNode::interfaceNodeWithKey(currentInterfaceName());
}

KXBaseAttribute* KXPScreensController::sceneNodeConnection(const std::string& port) const
{
    const std::shared_ptr<KXNodeScene> node = currentSceneNode();
    return node ? node->port(port) : nullptr;
}

KXBaseAttribute* KXPScreensController::uiNodeConnection(const std::string& port) const
{
    const std::shared_ptr<KXNodeUI> node = currentUiNode();
    return node ? node->port(port) : nullptr;
}

std::string KXPScreensController::sceneTargetKey(const std::string& port, bool fromInterfaceNode) const
{
    // The flag picks the node whose port is read; the target is a world either way. An empty
    // result covers a missing current node, a port that leads to no world and a target without a
    // screen, and the open and has methods treat all three as no connection.
    if (fromInterfaceNode) {
        const std::shared_ptr<KXNodeUI> node = currentUiNode();
        return node ? screenKeyOf(node->worldTarget(port)) : std::string();
    }
    const std::shared_ptr<KXNodeScene> node = currentSceneNode();
    return node ? screenKeyOf(node->worldTarget(port)) : std::string();
}

std::string KXPScreensController::uiTargetKey(const std::string& port, bool fromSceneNode) const
{
    // The flag has the opposite sense to the one in sceneTargetKey(): true reads the port of the
    // scene node here, and of the interface node there.
    if (fromSceneNode) {
        const std::shared_ptr<KXNodeScene> node = currentSceneNode();
        return node ? screenKeyOf(node->interfaceTarget(port)) : std::string();
    }
    const std::shared_ptr<KXNodeUI> node = currentUiNode();
    return node ? screenKeyOf(node->interfaceTarget(port)) : std::string();
}

std::string KXPScreensController::worldUiKey() const
{
    const std::shared_ptr<KXNodeScene> node = currentSceneNode();
    if (!node) {
        return std::string();
    }
    // The "UI" port's target, whatever interface node it is.
    const KXModel::Pointer target = node->target("UI");
    // A target that is not an interface node becomes null in the cast, and screenKeyOf() turns
    // that into an empty key, the same answer as for an unconnected port.
    const auto ui = std::dynamic_pointer_cast<KXNodeUI>(target);
    return screenKeyOf(ui);
}

bool KXPScreensController::hasSceneConnection(const std::string& port, bool fromInterfaceNode) const
{
    return !sceneTargetKey(port, fromInterfaceNode).empty();
}

bool KXPScreensController::hasUiConnection(const std::string& port, bool fromSceneNode) const
{
    return !uiTargetKey(port, fromSceneNode).empty();
}

// Stack

void KXPScreensController::clearStack()
{
    m_interfaceStack.clear();
    // An empty stack goes together with index -1; code that tests the index for being negative
    // relies on this pair.
    m_currentInterface = -1;
}

void KXPScreensController::pushInterface(const std::string& key)
{
    // Entries above the current one are cut first, so going back and then opening another screen
    // starts a new branch. With the stack A, B, C and index 1, pushing D leaves A, B, D and index
    // 2; C is gone.
    if (m_currentInterface >= 0) {
        m_interfaceStack.resize(static_cast<std::size_t>(m_currentInterface) + 1);
    } else {
        m_interfaceStack.clear();
    }
    m_interfaceStack.push_back(key);
    m_currentInterface = static_cast<int>(m_interfaceStack.size()) - 1;
}

// Reads the "UI" port of the current scene node, so the scene name has to be set before this runs.
// A world without an interface leaves the stack empty and the index at -1.
void KXPScreensController::refillStackFromWorld()
{
    clearStack();
    const std::string key = worldUiKey();
    if (!key.empty()) {
        m_interfaceStack.push_back(key);
        m_currentInterface = 0;
    }
}

void KXPScreensController::stopWorldSounds()
{
    KXSound::stopAll(kKXSoundChannelGame, false);
}

// Scores

void KXPScreensController::applyScoresOperation(int operation)
{
    // A value other than ScoresSnapshot counts as a rollback, and that touches the global entry
    // alone. The entry of a world is rolled back in currentScene(), when the world is built.
    KXPScoreEntry& global = KXPScoreStore::global();
    if (operation == ScoresSnapshot) {
        // The world being left: the operation runs before the world changes.
        KXPScoreStore::entry(m_sceneName).snapshot();
        global.snapshot();
    } else {
        global.rollback();
    }
}

// Opening

bool KXPScreensController::openSceneConnection(const std::string& port, bool fromInterfaceNode, int scoresOperation)
{
    // Resolved before anything changes, because the port belongs to the node being left. On an
    // empty key the method returns with the state untouched, so the caller can recover on the same
    // screen.
    const std::string key = sceneTargetKey(port, fromInterfaceNode);
    if (key.empty()) {
        return false;
    }
    applyScoresOperation(scoresOperation);
    m_sceneName = key;
    refillStackFromWorld();
    stopWorldSounds();
    // Gives back the reference taken in currentScene(). This also happens when the port leads to
    // the world already open, so that world is built anew and not taken from the cache.
    if (m_builtScene != nullptr) {
        m_builtScene->release();
        m_builtScene = nullptr;
    }
    return true;
}

bool KXPScreensController::openUiConnection(const std::string& port, bool fromSceneNode)
{
    const std::string key = uiTargetKey(port, fromSceneNode);
    if (key.empty()) {
        return false;
    }
    // The start screen is dropped from the stack, so popUi() cannot lead back to it. The target
    // key had to be read before this, since it comes from the node of that very screen.
    if (m_currentInterface >= 0 && currentInterfaceName() == kStartScreenKey) {
        clearStack();
    }
    pushInterface(key);
    // Without a world the interface screen is the scene, so the built one no longer matches the
    // stack. With a world the built scene is kept, and the interface inside it is left for the
    // caller to rebuild.
    if (m_sceneName.empty()) {
        stopWorldSounds();
        if (m_builtScene != nullptr) {
            m_builtScene->release();
            m_builtScene = nullptr;
        }
    }
    return true;
}

// Differs from refillStackFromWorld() when the world has no interface: the stack is then left as
// it was and false is returned, where the other method would empty it.
bool KXPScreensController::resetUiStack()
{
    const std::string key = worldUiKey();
    if (key.empty()) {
        return false;
    }
    clearStack();
    m_interfaceStack.push_back(key);
    m_currentInterface = 0;
    return true;
}

bool KXPScreensController::popUi()
{
    // Index 0 is the bottom of the stack and -1 means it is empty; neither has a screen to go back
    // to.
    if (m_currentInterface <= 0) {
        return false;
    }
    // The entry stays in the stack above the index until pushInterface() cuts it or the stack is
    // cleared. From A, B with index 1, the index becomes 0 and B is still stored.
    --m_currentInterface;
    if (m_sceneName.empty()) {
        stopWorldSounds();
        if (m_builtScene != nullptr) {
            m_builtScene->release();
            m_builtScene = nullptr;
        }
    }
    return true;
}

// Sets the world directly by key, without a port and without a score operation. An empty key
// leaves no world and an empty stack.
void KXPScreensController::setCurrentScene(const std::string& sceneKey)
{
    m_sceneName = sceneKey;
    refillStackFromWorld();
    stopWorldSounds();
    if (m_builtScene != nullptr) {
        m_builtScene->release();
        m_builtScene = nullptr;
    }
}

// Takes screen keys instead of ports and does not look them up first. The result tells the caller
// what is left to do: nothing, present the scene from currentScene(), or replace just the
// interface inside the built world.
int KXPScreensController::navigate(const std::string& sceneKey, const std::string& interfaceKey, int scoresOperation)
{
    if (sceneKey == m_sceneName && interfaceKey == currentInterfaceName()) {
        return NavigateNothing;
    }
    if (sceneKey.empty()) {
        if (interfaceKey.empty()) {
            return NavigateNothing;
        }
        // The stack belonged to the world being left, so it is not carried over. Without a world
        // the existing entries stay below the new one.
        if (!m_sceneName.empty()) {
            clearStack();
        }
        // Has to come before the scene name is cleared, since a snapshot is stored under the name
        // of the world being left.
        applyScoresOperation(scoresOperation);
        stopWorldSounds();
        m_sceneName.clear();
        // Appended at the end; the entries after the current one are not dropped here.
        m_interfaceStack.push_back(interfaceKey);
        m_currentInterface = static_cast<int>(m_interfaceStack.size()) - 1;
        if (m_builtScene != nullptr) {
            m_builtScene->release();
            m_builtScene = nullptr;
        }
        return NavigatePresent;
    }
    // Dropping the built scene here is what makes the last line answer NavigatePresent for a new
    // world. When the world stays the same, its built scene survives and the answer can be
    // NavigateInterfaceOnly.
    if (sceneKey != m_sceneName) {
        applyScoresOperation(scoresOperation);
        stopWorldSounds();
        m_sceneName = sceneKey;
        clearStack();
        if (m_builtScene != nullptr) {
            m_builtScene->release();
            m_builtScene = nullptr;
        }
    }
    if (!interfaceKey.empty()) {
        pushInterface(interfaceKey);
    } else {
        // Without an interface key the world's own interface is used. The early return can be
        // reached just when the world did not change: after a change the stack is empty, and the
        // empty current name cannot equal a key that is not empty.
        const std::string key = worldUiKey();
        if (!key.empty() && currentInterfaceName() == key) {
            return NavigateNothing;
        }
        if (key.empty()) {
            clearStack();
        } else {
            pushInterface(key);
        }
    }
    return m_builtScene != nullptr ? NavigateInterfaceOnly : NavigatePresent;
}

// Walks the sections in the order of the model store and returns the first one after the given id
// that shares a parent with it. If sections 3 and 5 belong to one world and 4 to another, 3 gives
// 5, and 5 gives 0 because nothing follows. An unknown id also gives 0.
int KXPScreensController::nextSectionId(int id) const
{
    if (id == 0) {
        return 0;
    }
    const std::vector<std::shared_ptr<KXModelLevelSection>> sections =
        KXModelController::shared()->getModels<KXModelLevelSection>();
    std::vector<KXModel::Pointer> worlds;
    bool seen = false;
    for (const std::shared_ptr<KXModelLevelSection>& section : sections) {
        if (!seen) {
            if (static_cast<int>(section->id()) == id) {
                seen = true;
                worlds = section->parents();
            }
            continue;
        }
        for (const KXModel::Pointer& parent : section->parents()) {
            // Parents are matched by object identity, not by key or content; one shared parent is
            // enough.
            if (parent && std::find(worlds.begin(), worlds.end(), parent) != worlds.end()) {
                const int next = static_cast<int>(section->id());
                // The search ends at this first match even if its id is not positive, and 0 is
                // returned then.
                return next > 0 ? next : 0;
            }
        }
    }
    return 0;
}

// Scenes

sg::SGScene* KXPScreensController::currentScene()
{
    // A cached scene is returned as it is, so the score, save-depth and switch-state resets below
    // happen once for a build and not at each call.
    if (m_builtScene != nullptr) {
        return m_builtScene;
    }
    KXPScreenUi* interface = nullptr;
    if (!m_sceneName.empty()) {
        if (!m_sceneFactory) {
            playerLog("[KXPScreensController] no world scene for \"%s\" yet", m_sceneName.c_str());
            return nullptr;
        }
        const std::shared_ptr<KXNodeScene> node = currentSceneNode();
        sg::SGScene* scene = m_sceneFactory(node ? node->scene() : nullptr, m_sceneName);
        if (scene == nullptr) {
            playerLog("[KXPScreensController] no world scene for \"%s\" yet", m_sceneName.c_str());
            return nullptr;
        }
        // Keeps the scene alive between the build and its presentation; the methods that drop the
        // built scene release this reference. The member has to be set before currentWorldScreen()
        // is called, as that method looks inside it.
        scene->retain();
        m_builtScene = scene;
        if (KXPScreen* world = currentWorldScreen()) {
            if (m_calls.applyScoreReset) {
                m_calls.applyScoreReset(world);
            } else {
                missingCall("applyScoreReset");
            }
            interface = interfaceChildOf(world);
        }
        // Runs after the score operation of the move that led here, so a snapshot of the global
        // entry taken on leaving the old world comes before this rollback.
        KXPScoreStore::entry(m_sceneName).rollback();
        KXPScoreStore::global().rollback();
    } else if (m_currentInterface >= 0) {
        sg::SGScene* scene = KXPScreenUi::createScene(currentInterfaceName() == kStartScreenKey);
        if (scene == nullptr) {
            return nullptr;
        }
        scene->retain();
        m_builtScene = scene;
        // createScene() puts the interface screen at tag 0. If the cast fails, the scene is still
        // returned and just the first update is skipped.
        interface = dynamic_cast<KXPScreenUi*>(scene->getChildByTag(0));
    } else {
        return nullptr;
    }
    KXPGameplaySettings::shared()->resetSaveDepth();
    KXSwitchStates::clear();
    // One update of zero length before the scene is presented, placed last so that it runs with
    // the scores rolled back and the switch states cleared.
    if (interface != nullptr) {
        interface->update(0.0f);
    }
    return m_builtScene;
}

KXPScreen* KXPScreensController::currentWorldScreen() const
{
    // A world can be named but not built yet, between a move and the next currentScene(); there is
    // no layer to return then.
    if (m_sceneName.empty() || m_builtScene == nullptr) {
        return nullptr;
    }
    return dynamic_cast<KXPScreen*>(m_builtScene->getChildByTag(0));
}

KXPScreenScene* KXPScreensController::currentSceneLayer() const
{
    KXPScreen* world = currentWorldScreen();
    return world != nullptr ? world->asScreenScene() : nullptr;
}

// Looks at direct children only and returns the first interface screen in child order. The child
// list itself can be null, which is checked before counting.
KXPScreenUi* KXPScreensController::interfaceChildOf(KXPScreen* gameScene)
{
    if (gameScene == nullptr || gameScene->getChildren() == nullptr) {
        return nullptr;
    }
    sg::SGArray* children = gameScene->getChildren();
    for (unsigned int i = 0; i < children->count(); ++i) {
        if (auto* ui = dynamic_cast<KXPScreenUi*>(static_cast<sg::SGObject*>(children->objectAtIndex(i)))) {
            return ui;
        }
    }
    return nullptr;
}

KXPScreenUi* KXPScreensController::currentUiScreen() const
{
    if (m_currentInterface < 0 || m_builtScene == nullptr) {
        return nullptr;
    }
    // The interface screen sits in two different places: below the world layer when a world is
    // open, and at tag 0 of the scene itself when none is.
    if (!m_sceneName.empty()) {
        return interfaceChildOf(currentWorldScreen());
    }
    return dynamic_cast<KXPScreenUi*>(m_builtScene->getChildByTag(0));
}

// The game scene's navigation

void KXPScreensController::runInterfaceSwitch(KXPScreen* gameScene, const std::string& name, bool pause,
                                              int restartOperation, int scoresOperation)
{
    // An interface port is tried before a world port of the same name. The stack has moved when
    // this returns true, so the rebuild below works with the new current interface, and the pause
    // state is settled before it. The pause call is made just when the state differs.
    if (openUiConnection(name, true)) {
        const bool paused = m_calls.isPaused ? m_calls.isPaused(gameScene) : false;
        if (pause != paused) {
            if (m_calls.setPaused) {
                m_calls.setPaused(gameScene, pause);
            } else {
                missingCall("setPaused");
            }
        }
        if (m_calls.rebuildInterface) {
            m_calls.rebuildInterface(gameScene);
        } else {
            missingCall("rebuildInterface");
        }
        return;
    }
    // Asked before opening, because openSceneConnection() would already change the world and drop
    // the built scene, although nothing could then be built for the new name.
    if (hasSceneConnection(name, false) && !hasSceneFactory()) {
        playerLog("[KXPScreensController] no world scene for \"%s\" yet", name.c_str());
        gameScene->recoverFromMissingConnection(name);
        return;
    }
    // The name leads nowhere, neither to an interface nor to a world. The game scene and its
    // interface child are both told, so each can recover.
    if (!openSceneConnection(name, false, scoresOperation)) {
        gameScene->recoverFromMissingConnection(name);
        if (KXPScreenUi* child = interfaceChildOf(gameScene)) {
            child->recoverFromMissingConnection(name);
        }
        return;
    }
    sg::SGScene* scene = currentScene();
    if (scene == nullptr) {
        gameScene->recoverFromMissingConnection(name);
        return;
    }
    // Zero means that no restart operation was asked for. Otherwise it is applied to the newly
    // built world before that is presented, not to the scene being left.
    if (restartOperation != 0) {
        if (KXPScreen* world = currentWorldScreen(); world != nullptr && m_calls.applyRestart) {
            m_calls.applyRestart(world, restartOperation);
        } else if (!m_calls.applyRestart) {
            missingCall("applyRestart");
        }
    }
    gameScene->presentScene(scene);
}

void KXPScreensController::switchScene(KXPScreen* gameScene, const std::string& name, bool pause,
                                       int restartOperation, int scoresOperation)
{
    if (gameScene == nullptr) {
        return;
    }
    KXPScreenUi* child = interfaceChildOf(gameScene);
    // An interface that is already closing has a switch under way, so a second request is dropped
    // here and not queued.
    if (child != nullptr && child->transitionState() == KXPTransitionStateClose) {
        return;
    }
    // Without an interface child there is no close transition to wait for, and the switch runs at
    // once.
    if (child == nullptr) {
        runInterfaceSwitch(gameScene, name, pause, restartOperation, scoresOperation);
        return;
    }
    // The scene switch waits for the interface child's close transition. The game scene keeps it,
    // so a pause or another interface screen in between only puts it off; the child lives under the
    // game scene, so a pending action never outlives it.
    auto request = [this, gameScene, name, pause, restartOperation, scoresOperation] {
        runInterfaceSwitch(gameScene, name, pause, restartOperation, scoresOperation);
    };
    if (KXPScreenScene* scene = gameScene->asScreenScene()) {
        scene->runAfterInterfaceClose(std::move(request));
        return;
    }
    // Reached for a layer that is no game scene: the interface child itself then holds the request
    // until its transition ends.
    child->runAfterTransition(std::move(request));
}

void KXPScreensController::startFromButton(KXPScreen* gameScene, const std::shared_ptr<KXModelObjectButton>& button)
{
    if (gameScene == nullptr || !button) {
        return;
    }
    // The button's name serves as the port name on the current scene node. Interface ports are not
    // tried here, and the move does not wait for a close transition.
    const std::string name = button->name();
    if (hasSceneConnection(name, false) && !hasSceneFactory()) {
        playerLog("[KXPScreensController] no world scene for \"%s\" yet", name.c_str());
        gameScene->recoverFromMissingConnection(name);
        return;
    }
    if (!openSceneConnection(name, false, ScoresRollback)) {
        gameScene->recoverFromMissingConnection(name);
        return;
    }
    if (sg::SGScene* scene = currentScene()) {
        gameScene->presentScene(scene);
    } else {
        // The controller has already moved to the new world at this point; what failed is the
        // build, so the old screen is still shown and has to recover.
        gameScene->recoverFromMissingConnection(name);
    }
}
