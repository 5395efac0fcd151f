#pragma once

#include <string>

class KXPScreen;

namespace sg {
class SGScene;
}

// What a game scene asks of the screen graph: the current world and interface names, the
// interface screen built for a name and the interface moves (open a port, step back). The screens
// controller installs its own with KXPScreenScene::setNavigation; without one a scene runs with the
// current scene name and no interface. Main thread only.
class KXPSceneNavigation {
public:
    virtual ~KXPSceneNavigation() = default;

    // The key of the world being shown.
    virtual std::string currentSceneName() = 0;
    // The key of the interface on top of the interface stack; empty when none.
    virtual std::string currentInterfaceName() = 0;
    // Where that interface stands on the stack, 0 at the bottom; -1 when there is none (or the graph
    // keeps no stack).
    virtual int currentInterfaceIndex() { return -1; }
    // A new, initialised interface screen for that key (autoreleased); null when it cannot be made.
    virtual KXPScreen* createInterface(const std::string& name) = 0;
    // Follows a port of the current interface; true when it led somewhere.
    virtual bool openUiConnection(const std::string& port) = 0;
    // One step back on the interface stack; true when it moved.
    virtual bool popUi() = 0;
    // The interface stack down to the world's "UI" screen alone; false (nothing changed) when the
    // world has none.
    virtual bool resetUiStack() { return false; }
    // Follows a port of the interface node to a world, applying the scores operation; the new
    // world's scene, built; null when the port leads nowhere.
    virtual sg::SGScene* openSceneConnection(const std::string& port, int scoresOperation)
    {
        (void)port;
        (void)scoresOperation;
        return nullptr;
    }

    // Operations of the interface screen itself (the interface class lives with the controller).
    virtual void setInterfaceControlsEnabled(KXPScreen* interface, bool enabled) = 0;
    virtual void interfaceRestart(KXPScreen* interface) = 0;
    virtual void interfaceKeyDown(KXPScreen* interface, int keyCode) = 0;
};
