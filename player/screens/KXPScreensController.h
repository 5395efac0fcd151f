#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/nodes/SGScene.h"
#include "player/screens/KXPScreensNavigation.h"

namespace sg {
class SGObject;
}

class KXBaseAttribute;
class KXModelObjectButton;
class KXModelScreenScene;
class KXNodeScene;
class KXNodeUI;
class KXPScreen;
class KXPScreenScene;
class KXPScreenUi;

// The navigation state of the player: the current world (game scene), the interface screens opened
// over it in the order they were opened, the engine scene built for that state and the level section
// the world starts at. It moves through the screen graph: world nodes, interface nodes and the start
// node, each holding one screen model and named output ports. Following a port: the node of the
// current world or interface screen, its attribute of that name, the attribute's first link, the
// target node's screen "Key". One instance, made on first use, never destroyed. Main thread only.
//
// World scenes are game scenes (KXPScreenScene::createScene) and the game scene's operations are
// called on the world's screen layer (the built scene's child with tag 0); the controller installs
// its KXPScreensNavigation into the game scene. Tests may swap the scene factory and the calls for
// their own: a null factory builds no world scene (logged, nothing shown), an empty call is logged
// and skipped.
class KXPScreensController {
public:
    // Applied when a connection leads to another world: 1 snapshot, any other value roll back.
    enum ScoresOperation : int { ScoresRollback = 0, ScoresSnapshot = 1 };
    // navigate's answer.
    enum NavigateResult : int { NavigateNothing = 0, NavigatePresent = 1, NavigateInterfaceOnly = 2 };

    // Builds the engine scene of a world: a scene whose child with tag 0 is
    // the world's screen layer, carrying its interface child. The world model is the screen of the
    // current world's node (empty when the world has no node); the key is sceneName(). Null: no scene.
    using SceneFactory =
        std::function<sg::SGScene*(const std::shared_ptr<KXModelScreenScene>& world, const std::string& key)>;

    // The game scene's operations that the screens controller and the interface screen call; each
    // takes the world's screen layer (KXPScreen::asScreenScene() of it is the KXPScreenScene).
    struct GameSceneCalls {
        std::function<void(KXPScreen* scene)> applyScoreReset;           // KXPScreenScene::applyScoreReset
        std::function<void(KXPScreen* scene, int operation)> applyRestart; // KXPScreenScene::applyRestart
        std::function<bool(KXPScreen* scene)> isGameOver;                // KXPScreenScene::isGameOver
        std::function<void(KXPScreen* scene)> rebuildInterface;          // KXPScreenScene::rebuildInterface
        std::function<void(KXPScreen* scene, sg::SGObject* sender)> pauseGame; // KXPScreenScene::pauseGame
        std::function<void(KXPScreen* scene)> popInterface;              // KXPScreenScene::popInterface
        std::function<void(KXPScreen* scene, bool death)> endGame;       // KXPScreenScene::endGame
        // KXPScreenScene::setPauseRequest: the pause state at once, the objects at the next frame's start.
        std::function<void(KXPScreen* scene, bool pause)> setPauseRequest;
        std::function<bool(KXPScreen* scene)> isPaused;                  // KXPScreenScene's paused flag
        // The scene pauses or resumes, its game objects and sounds with it, at once.
        std::function<void(KXPScreen* scene, bool pause)> setPaused;
    };

    static KXPScreensController* shared();

    // The game scene's own factory and operations, installed at construction.
    static SceneFactory gameSceneFactory();
    static GameSceneCalls gameSceneDirectCalls();

    // Replacements for the two above (see the class comment).
    void setSceneFactory(SceneFactory factory) { m_sceneFactory = std::move(factory); }
    bool hasSceneFactory() const { return static_cast<bool>(m_sceneFactory); }
    void setGameSceneCalls(GameSceneCalls calls) { m_calls = std::move(calls); }
    const GameSceneCalls& gameSceneCalls() const { return m_calls; }

    // Back to the start state: no world, the stack holding "KXPScreenStart" alone and current, nothing
    // built, start section 0. (Tests and a new load; the factory and calls stay.)
    void reset();

    // State.
    const std::string& sceneName() const { return m_sceneName; }
    const std::vector<std::string>& interfaceStack() const { return m_interfaceStack; }
    // The position of the current interface in the stack; -1 for none.
    int currentInterfaceIndex() const { return m_currentInterface; }
    // The entry at the current position, or the empty text.
    std::string currentInterfaceName() const;
    sg::SGScene* builtScene() const { return m_builtScene; }

    // The scene of the current state, built when needed; null when nothing can be built.
    sg::SGScene* currentScene();
    // The world's screen layer of the built scene (its child with tag 0) when a world is current.
    KXPScreen* currentWorldScreen() const;
    // The same as the game scene; null when the layer is no game scene.
    KXPScreenScene* currentSceneLayer() const;
    // The game scene's interface child, or the built stand-alone interface screen; null otherwise.
    KXPScreenUi* currentUiScreen() const;

    // The attribute (port) of that name on the current world's / interface's node, or null.
    KXBaseAttribute* sceneNodeConnection(const std::string& port) const;
    KXBaseAttribute* uiNodeConnection(const std::string& port) const;
    // The nodes themselves (first match in store order), or empty.
    std::shared_ptr<KXNodeScene> currentSceneNode() const;
    std::shared_ptr<KXNodeUI> currentUiNode() const;

    // Follows a port to a world node (from the interface node, or from the world node).
    bool openSceneConnection(const std::string& port, bool fromInterfaceNode, int scoresOperation);
    // Follows a port to a plain interface node (from the world node, or from the interface node).
    bool openUiConnection(const std::string& port, bool fromSceneNode);
    // Whether a port leads to a world node / a plain interface node, without following it.
    bool hasSceneConnection(const std::string& port, bool fromInterfaceNode) const;
    bool hasUiConnection(const std::string& port, bool fromSceneNode) const;
    bool resetUiStack();
    bool popUi();
    int navigate(const std::string& sceneKey, const std::string& interfaceKey, int scoresOperation);
    void setCurrentScene(const std::string& sceneKey);

    // The shared controller's sceneName(): the progress stores' current-scene query.
    static std::string sharedSceneName();
    // The screen graph the game scenes reach (installed by the constructor).
    KXPSceneNavigation* navigation() { return &m_navigation; }

    int startSectionId() const { return m_startSectionId; }
    void setStartSectionId(int id) { m_startSectionId = id; }
    // The next level section of the same world after the section with that id; 0 for none.
    int nextSectionId(int id) const;

    // 1 snapshot, anything else roll back (see ScoresOperation).
    void applyScoresOperation(int operation);

    // The game scene's own navigation, done here for the game scene: its screen jump
    // and its plain buttons. gameScene is the world's screen layer; interfaceChild its interface
    // screen or null.
    void switchScene(KXPScreen* gameScene, const std::string& name, bool pause, int restartOperation,
                     int scoresOperation);
    void startFromButton(KXPScreen* gameScene, const std::shared_ptr<KXModelObjectButton>& button);

    // The interface child of a world's screen layer: its first child that is an interface screen.
    static KXPScreenUi* interfaceChildOf(KXPScreen* gameScene);

private:
    KXPScreensController();
    KXPScreensController(const KXPScreensController&) = delete;
    KXPScreensController& operator=(const KXPScreensController&) = delete;

    // The world key / plain-interface key a port of the chosen node leads to; empty for none.
    std::string sceneTargetKey(const std::string& port, bool fromInterfaceNode) const;
    std::string uiTargetKey(const std::string& port, bool fromSceneNode) const;
    // The key of the screen linked from the current world's "UI" port; empty for none.
    std::string worldUiKey() const;
    // The stack emptied and refilled with the world's "UI" screen (no current interface without one).
    void refillStackFromWorld();
    // Drops the entries after the current one, appends the key and makes it current.
    void pushInterface(const std::string& key);
    void clearStack();
    void stopWorldSounds();
    void runInterfaceSwitch(KXPScreen* gameScene, const std::string& name, bool pause, int restartOperation,
                            int scoresOperation);

    std::string m_sceneName;
    std::vector<std::string> m_interfaceStack;
    int m_currentInterface = -1;
    sg::SGScene* m_builtScene = nullptr;
    int m_startSectionId = 0;

    SceneFactory m_sceneFactory;
    GameSceneCalls m_calls;
    KXPScreensNavigation m_navigation;
};
