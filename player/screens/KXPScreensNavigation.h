#pragma once

#include <string>

#include "player/screens/KXPSceneNavigation.h"

class KXPScreen;

// The screens controller's answer to a game scene's navigation questions: names, interface screens
// and interface moves come from KXPScreensController::shared(). Installed by the controller for the
// life of the process. Main thread only.
class KXPScreensNavigation : public KXPSceneNavigation {
public:
    std::string currentSceneName() override;
    std::string currentInterfaceName() override;
    int currentInterfaceIndex() override;
    // Builds the current interface only: any other name gives null.
    KXPScreen* createInterface(const std::string& name) override;
    // A port of the current interface node.
    bool openUiConnection(const std::string& port) override;
    bool popUi() override;
    bool resetUiStack() override;
    // A port of the current interface node to a world; the world's scene, built.
    sg::SGScene* openSceneConnection(const std::string& port, int scoresOperation) override;
    // The three below do nothing for a screen that is not an interface screen.
    void setInterfaceControlsEnabled(KXPScreen* interface, bool enabled) override;
    void interfaceRestart(KXPScreen* interface) override;
    void interfaceKeyDown(KXPScreen* interface, int keyCode) override;
};
