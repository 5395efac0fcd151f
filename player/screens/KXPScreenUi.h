#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/nodes/SGScene.h"
#include "player/screens/KXPScreen.h"
#include "player/services/KXServiceTargetGuard.h"

class KXPObjectButton;

// The interface screen: menus, the heads-up display over a game scene, pause and game-over screens,
// shops, and the loading screen shown first. Built from the screen model of the screens
// controller's current interface screen; binds the interface button keys and the control buttons of
// the input controller, switches to other screens through the screen graph after its close
// transition, shares the score, reports entering and leaving to the services and, in loading mode,
// shows the launch image and runs one loading step per drawn frame from the tenth on.
// Game-scene calls go through KXPScreensController::GameSceneCalls. Main thread only.
class KXPScreenUi : public KXPScreen {
public:
    // How a switch treats a game scene that stays on screen.
    enum SwitchAndPauseMode : int { SwitchAndPause = 0, SwitchAndUnpause = 1, SwitchKeepPause = 2 };
    // The loading step of the application object (KXPAppDelegate::loadGame), run once per drawn frame.
    using LoadingStep = std::function<void()>;
    // The character selector's own unlock of a character: sets the selector to the
    // character and unlocks it.
    using SelectorUnlock = std::function<void(sg::SGNode* selector, int character)>;

    KXPScreenUi();
    // Forgets the screen as alert target, lock-state listener and input subscriber (every entry).
    ~KXPScreenUi() override;

    // A new interface screen for the controller's current interface name; null when init fails.
    static KXPScreenUi* create();
    // A new scene holding one new interface screen at tag 0 in the given loading mode; null without one.
    static sg::SGScene* createScene(bool loading);

    static void setLoadingStepHook(LoadingStep step);
    static void setSelectorUnlockHook(SelectorUnlock unlock);
    static bool hasLoadingStepHook();
    static bool hasSelectorUnlockHook();
    static const LoadingStep& loadingStepHook();
    static const SelectorUnlock& selectorUnlockHook();
    // The launch image of a frame length along the orientation, and whether it may be turned.
    static std::string launchImageForLength(float length, bool* rotatable);

    bool init() override;
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void draw() override;
    void keyBackClicked() override;
    void keyDown(int keyCode) override;
    void startFromButton(const std::shared_ptr<KXModelObjectButton>& button) override;
    void showLeaderboard() override;
    virtual void resume();

    void setLoadingMode(bool on);
    bool isLoadingMode() const { return m_loadingMode; }
    int loadingFrames() const { return m_loadingFrames; }
    // The launch image shown in loading mode; null when the game has none.
    sg::SGNode* launchImage() const { return m_launchImage; }

    // The switch after this screen's close transition; true when it was scheduled. A closing screen
    // refuses it, but keeps the last one it refused: when its close ends with the screen still shown
    // (its action led nowhere, a pause refused by a game just over, say), that switch runs then.
    bool scheduleSwitchScreen(const std::string& name, unsigned int startSection, int restartOperation, int mode,
                              int scoresOperation);
    void switchScreen(const std::string& name, unsigned int startSection, int restartOperation, int mode,
                      int scoresOperation);
    // The death countdown takes the screen's controls (false): the first take notes whether the
    // input controller was enabled and turns it off, and every take holds the buttons the screen
    // has then (KXPObjectButton::setHeld), which leaves each button's own enabled state to the game.
    // Giving them back (true: the end of the game, a new play under this screen) releases the holds
    // and sets the input controller as it was: each button is as the game left it, also when the
    // game changed it meanwhile (a purchase completed during the countdown stays bought, a powerup
    // greyed out then stays greyed out). With nothing taken, giving back changes nothing.
    void setControlsEnabled(bool enabled);
    bool controlsEnabled() const { return m_controlsEnabled; }

    void refreshUnlockButton();
    void unlockRandomCharacter();
    void resetProgress(bool confirmed);
    // The first node built for a character-selector model; null when none.
    sg::SGNode* findCharacterSelector() const;

    // Button handlers (menu callbacks with the sender).
    void pauseButtonAction(sg::SGObject* sender);
    void restartButtonAction(sg::SGObject* sender);
    void restartCheckpointButtonAction(sg::SGObject* sender);
    void backButtonAction(sg::SGObject* sender);
    void backToButtonAction(sg::SGObject* sender);
    void resetButtonAction(sg::SGObject* sender);
    void reviewButtonAction(sg::SGObject* sender);
    void shareButtonAction(sg::SGObject* sender);
    void exitButtonAction(sg::SGObject* sender);
    void customButtonAction(sg::SGObject* sender);
    void fullscreenButtonAction(sg::SGObject* sender);
    void windowedButtonAction(sg::SGObject* sender);
    void unlockCharacterButtonAction(sg::SGObject* sender);

    bool isSharePending() const { return m_sharePending; }
    KXPObjectButton* gameServicesButton() const { return m_gameServicesButton; }
    KXPObjectButton* fullscreenButton() const { return m_fullscreenButton; }
    KXPObjectButton* windowedButton() const { return m_windowedButton; }
    // The name of this screen's interface node ("Unknown" without one).
    std::string interfaceNodeName() const;

private:
    // Shows the button that switches back, records the choice and asks the window for that mode.
    void switchFullscreen(bool fullscreen);
    // runAfterTransition with the screen kept alive to the end of the frame; a close whose action
    // leaves the screen shown ends there (finishCloseLeftShown).
    void runKeepingAlive(std::function<void()> action);
    // After a close's action: a screen still shown and still closing (its action led nowhere) lets
    // its event observers look once more, then runs the switch refused during the close, or else
    // takes buttons again. Nothing for a screen taken away, replaced by a scene on its way in, or
    // closing again.
    void finishCloseLeftShown();
    void bindInterfaceKeys();
    void registerActionButtons();
    // The deferred actions of the handlers.
    void doPause(sg::SGObject* sender);
    void doRestart();
    void doRestartCheckpoint();
    void doBack();
    void doBackTo(const std::shared_ptr<KXModelObjectButton>& button);
    // The world's screen layer of the controller, or null.
    static KXPScreen* gameScene();

    bool m_loadingMode = false;
    int m_loadingFrames = 0;
    bool m_sharePending = false;
    KXPObjectButton* m_gameServicesButton = nullptr;
    KXPObjectButton* m_windowedButton = nullptr;
    KXPObjectButton* m_fullscreenButton = nullptr;
    // False from a take of the controls until they are given back.
    bool m_controlsEnabled = true;
    // What the countdown took, kept until given back: the buttons it holds (retained), and whether
    // the input controller was enabled at its first take. The holds end with the screen.
    std::vector<KXPObjectButton*> m_takenButtons;
    bool m_takenInput = false;
    sg::SGNode* m_launchImage = nullptr;
    // The last switch refused while closing (scheduleSwitchScreen); empty when none. It waits for
    // the end of that close only, and belongs to the play of its time: a restart drops it.
    std::function<void()> m_refusedSwitch;
    KXServiceTargetGuard m_serviceGuard{this};
};
