/*
 * Passes a game scene's navigation questions to the shared screens controller, so no state is kept
 * here. Moves change the controller first, and a screen or scene is then built from the state that
 * results. The last three methods receive a screen as its base type and reach the interface screen
 * through a cast.
 */
#include "player/screens/KXPScreensNavigation.h"

#include "description/store/PlayerLog.h"
#include "player/screens/KXPScreenUi.h"
#include "player/screens/KXPScreensController.h"

std::string KXPScreensNavigation::currentSceneName()
{
    return KXPScreensController::shared()->sceneName();
}

std::string KXPScreensNavigation::currentInterfaceName()
{
    return KXPScreensController::shared()->currentInterfaceName();
}

int KXPScreensNavigation::currentInterfaceIndex()
{
    return KXPScreensController::shared()->currentInterfaceIndex();
}

KXPScreen* KXPScreensNavigation::createInterface(const std::string& name)
{
    // An interface screen always builds the controller's current interface.
    if (name.empty() || name != KXPScreensController::shared()->currentInterfaceName()) {
        playerLog("[KXPScreensNavigation] \"%s\" is not the current interface", name.c_str());
        return nullptr;
    }
    // create takes no name, so the check above is what ties the built screen to the name asked
    // for.
    return KXPScreenUi::create();
}

bool KXPScreensNavigation::openUiConnection(const std::string& port)
{
    // False makes the interface node the source of the port, not the world's node.
    return KXPScreensController::shared()->openUiConnection(port, false);
}

bool KXPScreensNavigation::popUi()
{
    return KXPScreensController::shared()->popUi();
}

bool KXPScreensNavigation::resetUiStack()
{
    return KXPScreensController::shared()->resetUiStack();
}

sg::SGScene* KXPScreensNavigation::openSceneConnection(const std::string& port, int scoresOperation)
{
    KXPScreensController* controller = KXPScreensController::shared();
    // True reads the port from the interface node. A failed move has to end here, because
    // currentScene would still answer for whatever state the controller holds and the caller could
    // not tell that nothing was opened.
    if (!controller->openSceneConnection(port, true, scoresOperation)) {
        return nullptr;
    }
    return controller->currentScene();
}

void KXPScreensNavigation::setInterfaceControlsEnabled(KXPScreen* interface, bool enabled)
{
    // The cast gives null for a null pointer as well as for another kind of screen, so both are
    // passed over.
    if (auto* ui = dynamic_cast<KXPScreenUi*>(interface)) {
        ui->setControlsEnabled(enabled);
    }
}

void KXPScreensNavigation::interfaceRestart(KXPScreen* interface)
{
    if (auto* ui = dynamic_cast<KXPScreenUi*>(interface)) {
        // No button sent this restart, so the action gets a null sender.
        ui->restartButtonAction(nullptr);
    }
}

void KXPScreensNavigation::interfaceKeyDown(KXPScreen* interface, int keyCode)
{
    if (auto* ui = dynamic_cast<KXPScreenUi*>(interface)) {
        ui->keyDown(keyCode);
    }
}
