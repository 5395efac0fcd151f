/*
 * Runs an interface screen: binds the model's named buttons to handlers and carries out pauses,
 * restarts, back navigation, screen switches, sharing and character purchases. Handlers that may
 * replace the screen pass through runKeepingAlive, which defers the action with runAfterTransition
 * and then lets finishCloseLeftShown put the screen back to idle if the close led nowhere. The
 * game world is reached through gameScene() and the optional calls in gameSceneCalls(), each
 * tested before use. The same class serves as the loading screen after setLoadingMode(true), when
 * draw counts frames and then runs an installed hook.
 */
#include "player/screens/KXPScreenUi.h"

#include <cstdlib>
#include <vector>

#include "description/models/KXModelGeneralSettings.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXModelObjectCharacterSelector.h"
#include "description/models/objects/KXModelObjectLabel.h"
#include "description/models/objects/KXModelObjectLockButton.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/models/screens/KXNodeUI.h"
#include "description/store/KXModelController.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/sprites/SGSprite.h"
#include "player/objects/KXPObjectText.h"
#include "player/progress/KXLockStates.h"
#include "player/progress/KXPCheckpointStore.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "player/progress/KXSwitchStates.h"
#include "player/objects/KXObjectModelHolder.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPObjectEventObserver.h"
#include "player/screens/KXPScreensController.h"
#include "player/screens/KXPTransitionState.h"
#include "player/screens/KXPUnlockWallet.h"
#include "player/services/KXAdCustom.h"
#include "player/services/KXServices.h"

namespace {

// The function-local static is built on the first call, so a hook can be installed at any point of
// start-up. It begins empty, and an empty std::function throws when called, so callers test it
// first.
KXPScreenUi::LoadingStep& loadingStepStorage()
{
    static KXPScreenUi::LoadingStep step;
    return step;
}

// Kept the same way as the loading step: one hook for the whole program, shared by all screens,
// empty until set.
KXPScreenUi::SelectorUnlock& selectorUnlockStorage()
{
    static KXPScreenUi::SelectorUnlock unlock;
    return unlock;
}

// The restart operations of a game scene (bit set).
constexpr int kRestartAll = 14;
// As bits, 14 is 8 + 4 + 2 and 10 is 8 + 2, so this set differs from kRestartAll only in lacking
// bit 4.
constexpr int kRestartKeepScores = 10;
// Zero makes switchScreen skip applyRestart altogether.
constexpr int kRestartNone = 0;
// Bit 1 is not part of kRestartAll; doBackTo passes it alone when it returns to a game that is
// over.
constexpr int kRestartRebuildOnly = 1;

// The first character selector's "price" test: not unlocked and affordable.
std::vector<int> affordableLockedCharacters()
{
    // The result holds positions in the getModels order, not ids. That position is also the
    // character number the settings use, so unlockRandomCharacter can index a fresh getModels list
    // with it.
    std::vector<int> candidates;
    const auto characters = KXModelController::shared()->getModels<KXModelAssetCharacter>();
    KXPSettingsController* settings = KXPSettingsController::shared();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (!settings->isCharacterUnlocked(static_cast<std::uint32_t>(i)) && KXPUnlockWallet::canPay(characters[i]->price())) {
            candidates.push_back(static_cast<int>(i));
        }
    }
    return candidates;
}

} // namespace

KXPScreenUi::KXPScreenUi() = default;

KXPScreenUi::~KXPScreenUi()
{
    // Every entry of this target goes, however many it made.
    KXLockStates::removeListeners(this);
    // The list has entries only if the screen dies while its controls are still taken. Each entry
    // carries the retain made in setControlsEnabled, which is given back here after the hold is
    // lifted.
    for (KXPObjectButton* button : m_takenButtons) {
        button->setHeld(false);
        button->release();
    }
    if (KXPInputController* controller = KXPInputController::current()) {
        controller->unsubscribeAll(this);
    }
}

// Replaces the hook for all screens at once; an empty function switches it off again.
void KXPScreenUi::setLoadingStepHook(LoadingStep step)
{
    loadingStepStorage() = std::move(step);
}

void KXPScreenUi::setSelectorUnlockHook(SelectorUnlock unlock)
{
    selectorUnlockStorage() = std::move(unlock);
}

bool KXPScreenUi::hasLoadingStepHook()
{
    return static_cast<bool>(loadingStepStorage());
}

bool KXPScreenUi::hasSelectorUnlockHook()
{
    return static_cast<bool>(selectorUnlockStorage());
}

// The reference points at the shared storage, so it stays valid but shows whatever a later
// setLoadingStepHook puts there.
const KXPScreenUi::LoadingStep& KXPScreenUi::loadingStepHook()
{
    return loadingStepStorage();
}

const KXPScreenUi::SelectorUnlock& KXPScreenUi::selectorUnlockHook()
{
    return selectorUnlockStorage();
}

// Two-step creation: a screen whose init fails is deleted on the spot and null comes back. A good
// one is autoreleased, so the caller must add it to a parent or retain it before the pool drains.
KXPScreenUi* KXPScreenUi::create()
{
    auto* screen = new KXPScreenUi();
    if (!screen->init()) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

// Null means the screen could not be created. Otherwise the scene takes the screen as its child,
// and that keeps the autoreleased screen alive.
sg::SGScene* KXPScreenUi::createScene(bool loading)
{
    KXPScreenUi* screen = create();
    if (screen == nullptr) {
        return nullptr;
    }
    sg::SGScene* scene = sg::SGScene::create();
    screen->setLoadingMode(loading);
    screen->setTag(0);
    scene->addChild(screen);
    return scene;
}

// Gives null when no world is open. The handlers use that to choose between working on the running
// game and presenting a scene.
KXPScreen* KXPScreenUi::gameScene()
{
    return KXPScreensController::shared()->currentWorldScreen();
}

// Building

bool KXPScreenUi::init()
{
    // No accelerometer object exists yet to take an empty model; nothing to stop.
    const std::string name = KXPScreensController::shared()->currentInterfaceName();
    // The short circuit matters: if no model can be set up for the name, the base init never runs
    // and create() drops the screen.
    if (!initWithModel(name, true) || !KXPScreen::init()) {
        return false;
    }
    scheduleUpdate();
    bindInterfaceKeys();

    KXPSettingsController* settings = KXPSettingsController::shared();
    m_fullscreenButton = findButton("kFullscreen");
    if (m_fullscreenButton != nullptr) {
        bindButtonAction("kFullscreen", this, SG_MENU_SELECTOR(KXPScreenUi::fullscreenButtonAction));
        // The two buttons get opposite visibility, so a screen that has both shows just the one
        // leading to the other mode. switchFullscreen keeps this up later.
        m_fullscreenButton->setVisible(!settings->isFullscreen());
    }
    m_windowedButton = findButton("kWindowed");
    if (m_windowedButton != nullptr) {
        bindButtonAction("kWindowed", this, SG_MENU_SELECTOR(KXPScreenUi::windowedButtonAction));
        m_windowedButton->setVisible(settings->isFullscreen());
    }
    // Looked up once and kept, since update sets its visibility on every frame; null when the
    // screen has no such button.
    m_gameServicesButton = findButton("kGameServices");
    // Every screen starts its music here except the one keyed KXPScreenStart; a screen without a
    // model counts as one that does.
    if (!m_model || m_model->key() != "KXPScreenStart") {
        playScreenMusic();
    }
    if (findButton("kUnlockCharacter") != nullptr) {
        bindButtonAction("kUnlockCharacter", this, SG_MENU_SELECTOR(KXPScreenUi::unlockCharacterButtonAction));
        refreshUnlockButton();
    }
    if (KXServices::usesKeyNavigation()) {
        highlightDefaultButton();
    }
    // The input controller is shared between screens, and an earlier one may have left it off
    // through setControlsEnabled(false), so a new screen switches it on.
    KXPInputController::shared()->setEnabled(true);
    return true;
}

void KXPScreenUi::bindInterfaceKeys()
{
    bindButtonAction("kPauseButton", this, SG_MENU_SELECTOR(KXPScreenUi::pauseButtonAction));
    bindButtonAction("kRestartButton", this, SG_MENU_SELECTOR(KXPScreenUi::restartButtonAction));
    bindButtonAction("kRestartCheckpointButton", this, SG_MENU_SELECTOR(KXPScreenUi::restartCheckpointButtonAction));
    bindButtonAction("kBackButton", this, SG_MENU_SELECTOR(KXPScreenUi::backButtonAction));
    bindButtonAction("kBackToButton", this, SG_MENU_SELECTOR(KXPScreenUi::backToButtonAction));
    bindButtonAction("kResetButton", this, SG_MENU_SELECTOR(KXPScreenUi::resetButtonAction));
    bindButtonAction("kReviewButton", this, SG_MENU_SELECTOR(KXPScreenUi::reviewButtonAction));
    bindButtonAction("kShareButton", this, SG_MENU_SELECTOR(KXPScreenUi::shareButtonAction));
    bindButtonAction("kExitButton", this, SG_MENU_SELECTOR(KXPScreenUi::exitButtonAction));
    for (KXPObjectButton* button : findButtons("kCustom")) {
        // The button's model name is the key for both the visibility question here and the
        // activation in customButtonAction. A button that may not show is hidden and gets no
        // target.
        if (KXAdCustom::shared()->isButtonVisible(button->model()->name())) {
            button->setTarget(this, SG_MENU_SELECTOR(KXPScreenUi::customButtonAction));
        } else {
            button->setVisible(false);
        }
    }

    // Control buttons: the input controller's press and release handlers.
    KXPInputController* input = KXPInputController::shared();
    bindButtonPair("kInputControllerActionButton", input, SG_MENU_SELECTOR(KXPInputController::buttonActionPressed),
                   SG_MENU_SELECTOR(KXPInputController::buttonActionReleased));
    registerActionButtons();
    struct Pair {
        const char* action;
        KXPButtonHandler press;
        KXPButtonHandler release;
    };
    // Each row ties a press to its own release. To add a held control, add a row; a release that
    // belongs to another row would leave the pressed input on.
    const Pair pairs[] = {
        {"kCharacterJumpButton", SG_MENU_SELECTOR(KXPInputController::buttonJumpPressed),
         SG_MENU_SELECTOR(KXPInputController::buttonJumpReleased)},
        {"kCharacterShootButton", SG_MENU_SELECTOR(KXPInputController::buttonShootPressed),
         SG_MENU_SELECTOR(KXPInputController::buttonShootReleased)},
        {"kMotorSpinCWButton", SG_MENU_SELECTOR(KXPInputController::buttonMotorCWPressed),
         SG_MENU_SELECTOR(KXPInputController::buttonMotorCWReleased)},
        {"kMotorSpinCCWButton", SG_MENU_SELECTOR(KXPInputController::buttonMotorCCWPressed),
         SG_MENU_SELECTOR(KXPInputController::buttonMotorCCWReleased)},
        {"kCharacterRotateLeftButton", SG_MENU_SELECTOR(KXPInputController::buttonRotateLeftPressed),
         SG_MENU_SELECTOR(KXPInputController::buttonRotateLeftReleased)},
        {"kCharacterRotateRightButton", SG_MENU_SELECTOR(KXPInputController::buttonRotateRightPressed),
         SG_MENU_SELECTOR(KXPInputController::buttonRotateRightReleased)},
        {"kCharacterMoveRightButton", SG_MENU_SELECTOR(KXPInputController::buttonMoveRightPressed),
         SG_MENU_SELECTOR(KXPInputController::buttonMoveRightReleased)},
        {"kCharacterMoveLeftButton", SG_MENU_SELECTOR(KXPInputController::buttonMoveLeftPressed),
         SG_MENU_SELECTOR(KXPInputController::buttonMoveLeftReleased)},
        {"kCharacterMoveUpButton", SG_MENU_SELECTOR(KXPInputController::buttonMoveUpPressed),
         SG_MENU_SELECTOR(KXPInputController::buttonMoveUpReleased)},
        {"kCharacterMoveDownButton", SG_MENU_SELECTOR(KXPInputController::buttonMoveDownPressed),
         SG_MENU_SELECTOR(KXPInputController::buttonMoveDownReleased)},
    };
    for (const Pair& pair : pairs) {
        bindButtonPair(pair.action, input, pair.press, pair.release);
    }
}

// Goes over all buttons that carry this action, as a screen can have several, and gives each the
// same pair of handlers. The logged id tells them apart.
void KXPScreenUi::registerActionButtons()
{
    KXPInputController* input = KXPInputController::shared();
    for (KXPObjectButton* button : findButtons("kInputControllerActionButton")) {
        playerLog("---------- register button with ID: %d", static_cast<int>(button->model()->id()));
        button->setPressReleaseCallbacks(input, SG_MENU_SELECTOR(KXPInputController::buttonActionPressed),
                                         SG_MENU_SELECTOR(KXPInputController::buttonActionReleased));
    }
}

// Loading mode

std::string KXPScreenUi::launchImageForLength(float length, bool* rotatable)
{
    // The fraction is cut off before the comparison, so 1334.7 still matches 1334. The lengths are
    // matched exactly, not by range.
    const int l = static_cast<int>(length);
    bool turns = true;
    // Used for a length that matches no case, together with turns = true.
    std::string file = "Default@2x.png";
    if (l == 480) {
        file = "Default.png";
    } else if (l == 960) {
        file = "Default@2x.png";
    } else if (l == 1024) {
        file = "Default~ipad.png";
        // The images for 1024 and 2048 are reported as not rotatable, so setLoadingMode shows them
        // unturned even in landscape.
        turns = false;
    } else if (l == 2048) {
        file = "Default@2x~ipad.png";
        turns = false;
    } else if (l == 568 || l == 1136) {
        file = "Default-568h@2x.png";
    } else if (l == 1334) {
        file = "Default-667h@2x.png";
    } else if (l == 1920 || l == 2208) {
        file = "Default-736h@3x.png";
    } else if (l == 2436) {
        file = "Default-2436h@3x.png";
    }
    if (rotatable != nullptr) {
        *rotatable = turns;
    }
    return file;
}

// The set-up below runs only on the change from off to on. Switching off just stops the counting
// in draw; the nodes added here stay children of the screen.
void KXPScreenUi::setLoadingMode(bool on)
{
    if (on == m_loadingMode) {
        return;
    }
    m_loadingMode = on;
    if (!on) {
        return;
    }
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    sg::SGEGLView* view = director->getOpenGLView();
    const std::shared_ptr<KXModelGeneralSettings> settings = KXModelGeneralSettings::shared();
    // Missing settings count as portrait. The orientation picks the measured side: a 640 by 1136
    // portrait frame gives length 1136, and so does a 1136 by 640 landscape one.
    const bool portrait = !settings || settings->orientation() == 0;
    sg::SGSize frame = view != nullptr ? view->getFrameSize() : director->getWinSize();
    const float length = portrait ? frame.height : frame.width;
    playerLog("LENGTH: %f", length);

    bool rotatable = true;
    const std::string file = launchImageForLength(length, &rotatable);
    // The game's own launch image, found under its data path; without one the screen's own
    // background (its built nodes) shows.
    sg::SGFileUtils* files = sg::SGFileUtils::sharedFileUtils();
    const std::string path = files->fullPathForFilename((KXModelController::shared()->dataPath() + "/" + file).c_str());
    sg::SGSprite* sprite = nullptr;
    if (!path.empty() && files->isFileExist(path)) {
        sprite = sg::SGSprite::create(path.c_str());
    }
    if (sprite == nullptr) {
        playerLog("[KXPScreenUi] no launch image %s: the screen's background shows", file.c_str());
    } else {
        // Only an upright image in a landscape game is turned; the scale step below needs the same
        // answer, so it is kept.
        const bool rotated = rotatable && !portrait;
        if (rotated) {
            sprite->setRotation(-90.0f);
        }
        const float scaleX = view != nullptr ? view->getScaleX() : 1.0f;
        const float scaleY = view != nullptr ? view->getScaleY() : 1.0f;
        playerLog("scale X: %f Y: %f", scaleX, scaleY);
        const sg::SGSize window = director->getWinSize();
        const sg::SGPoint origin = director->getVisibleOrigin();
        sprite->setPosition(sg::SGPoint(window.width * 0.5f - origin.x, window.height * 0.5f - origin.y));
        sg::SGSize image = sprite->getContentSize();
        if (rotated) {
            // Rotation does not change the content size, so the sides are swapped by hand: an
            // image of 640 by 960 is measured as 960 by 640, the way it lies on screen.
            image = sg::SGSize(image.height, image.width);
        }
        float scale = 1.0f;
        if (image.width > 0.0f && image.height > 0.0f && frame.width > 0.0f && frame.height > 0.0f) {
            // Takes the larger of the two ratios so that the image covers the frame and the excess
            // is cut. For a 1280 by 720 frame and a 960 by 640 image, 1.78 > 1.5, so the scale is
            // 1280 / 960 = 1.33 and the height becomes 853, more than the 720 needed.
            scale = frame.width / frame.height > image.width / image.height ? frame.width / image.width
                                                                            : frame.height / image.height;
        }
        // The scale so far is in frame pixels, but the view enlarges what is drawn by scaleX, so
        // that factor is taken out: 1.33 becomes 0.67 with scaleX 2. A zero factor is skipped to
        // avoid dividing by it.
        if (scaleX != 0.0f) {
            scale /= scaleX;
        }
        sprite->setScale(scale);
        addChild(sprite);
        m_launchImage = sprite;
    }
    // Added with or without a launch image; if the model or the text object cannot be made, the
    // loading screen simply has no label.
    if (KXModel::Pointer label = KXModelController::shared()->createModel("KXModelObjectLabel")) {
        if (KXPObjectText* text = KXPObjectText::create(std::dynamic_pointer_cast<KXModelObjectLabel>(label))) {
            addChild(text);
        }
    }
}

void KXPScreenUi::draw()
{
    KXPScreen::draw();
    if (!m_loadingMode) {
        return;
    }
    // Takes the count from before this frame. Counting from 0, the first nine frames see 0 to 8
    // and the tenth sees 9, so the loading screen has been drawn before heavy work begins. From
    // then on the hook runs on every frame while loading mode lasts, so it must cope with repeated
    // calls.
    const int before = m_loadingFrames++;
    if (before >= 9) {
        if (loadingStepStorage()) {
            loadingStepStorage()();
        }
    }
}

// Frame

void KXPScreenUi::update(float dt)
{
    KXPScreen::update(dt);
    KXServices* services = KXServices::shared();
    if (m_sharePending) {
        playerLog("taking screenshot entrance");
        const std::shared_ptr<KXModelGeneralSettings> settings = KXModelGeneralSettings::shared();
        // With this setting the picture is meant to include the interface, so sharing happens at
        // once without hiding anything.
        if (settings && settings->shareScreen() == "Game Over Screen") {
            services->shareScore();
            m_sharePending = false;
        } else {
            playerLog("taking screenshot entrance - GameField");
            // Sharing the game field takes two updates. The first finds the screen visible and
            // hides it below; a frame is then drawn without the interface; the second finds it
            // hidden, shows it again and shares. This relies on update still being called while
            // the screen is invisible.
            if (!isVisible()) {
                m_sharePending = false;
                setVisible(true);
                playerLog("Share from UI");
                services->shareScore();
            }
            // Must follow the visibility test above. Hiding first would make that test succeed in
            // the same update, and no frame would be drawn without the interface.
            if (m_sharePending) {
                playerLog("setting hide for taking screenshot");
                setVisible(false);
            }
        }
    }
    // Asked on every frame because the sign-in can complete or end while the screen is up.
    if (m_gameServicesButton != nullptr) {
        m_gameServicesButton->setVisible(services->isGameCenterAuthenticated());
    }
}

// Finds the interface node whose screen has this screen's id. The loop does not stop at a match,
// so the last of several wins; without a model or a match the name is "Unknown".
std::string KXPScreenUi::interfaceNodeName() const
{
    std::string name = "Unknown";
    if (!m_model) {
        return name;
    }
    for (const std::shared_ptr<KXNodeUI>& node : KXModelController::shared()->getModels<KXNodeUI>()) {
        const std::shared_ptr<KXModelScreen> screen = node->screen();
        if (screen && screen->id() == m_model->id()) {
            name = node->name();
        }
    }
    return name;
}

void KXPScreenUi::onEnter()
{
    KXPScreen::onEnter();
    // The name is a temporary that lives only until this call returns, so the pointer must not be
    // kept by the receiver.
    KXServices::shared()->screenOnEnter(interfaceNodeName().c_str());
}

void KXPScreenUi::onExit()
{
    KXPScreen::onExit();
    KXServices::shared()->screenOnExit(interfaceNodeName().c_str());
}

void KXPScreenUi::keyBackClicked()
{
    playerLog("[KXPScreenUi] keyBackClicked");
    // While a close is running, a further back press is dropped rather than queued, so one visit
    // cannot go back twice.
    if (m_transitionState == KXPTransitionStateClose) {
        return;
    }
    runKeepingAlive([this] { doBack(); });
}

void KXPScreenUi::keyDown(int keyCode)
{
    (void)keyCode;
}

void KXPScreenUi::showLeaderboard()
{
    KXPScreen::showLeaderboard();
}

void KXPScreenUi::resume()
{
    setButtonsVisible(true);
    resetNodeAnimations();
    playScreenMusic();
}

// Taking may be repeated, and each call also catches buttons added since the last one. Giving back
// acts once: a second call with true finds the flag set and returns.
void KXPScreenUi::setControlsEnabled(bool enabled)
{
    KXPInputController* input = KXPInputController::current();
    if (!enabled) {
        // The input controller is noted once: the countdown takes the controls on every one of its frames.
        if (m_controlsEnabled) {
            // A second take would read the false written by the first, and giving back would then
            // leave the controller off for good.
            m_takenInput = input != nullptr && input->isEnabled();
        }
        m_controlsEnabled = false;
        if (input != nullptr) {
            input->setEnabled(false);
        }
        // Every take holds the buttons the screen has then; their own state stays the game's.
        for (KXPObjectButton* button : allButtons()) {
            // A button already held is skipped: it is either in the list, where a second retain
            // would never be matched, or held by someone else, who must let it go. The retain
            // keeps a listed button valid even if the screen drops it meanwhile.
            if (!button->isHeld()) {
                button->setHeld(true);
                button->retain();
                m_takenButtons.push_back(button);
            }
        }
        return;
    }
    if (m_controlsEnabled) {
        return;
    }
    m_controlsEnabled = true;
    if (input != nullptr) {
        // Restores what was noted at the first take, so a controller that was off before stays
        // off.
        input->setEnabled(m_takenInput);
    }
    const std::vector<KXPObjectButton*> taken = std::move(m_takenButtons);
    // The member list is emptied before any button is touched, so a take made during the loop
    // below starts a new list. A moved-from vector has no promised content, hence the explicit
    // clear.
    m_takenButtons.clear();
    for (KXPObjectButton* button : taken) {
        button->setHeld(false);
        button->release();
    }
}

// Switching

void KXPScreenUi::startFromButton(const std::shared_ptr<KXModelObjectButton>& button)
{
    if (!button) {
        return;
    }
    // Only a lock button brings the section chosen in the controller; any other button starts at
    // section 0.
    const unsigned int startSection =
        button->typeId() == KXModelObjectLockButton::staticType()
            ? static_cast<unsigned int>(KXPScreensController::shared()->startSectionId())
            : 0u;
    int restart = kRestartAll;
    if (button->action() == "kStartKeepScores") {
        restart = kRestartKeepScores;
    } else if (button->action() == "kStartCheckpointButton") {
        restart = kRestartNone;
    }
    // Goes straight to switchScreen, so a caller that needs the switch deferred must arrange that
    // itself. SwitchKeepPause leaves the game's pause request untouched.
    switchScreen(button->name(), startSection, restart, SwitchKeepPause, KXPScreensController::ScoresRollback);
}

// Tries the name as an interface first and as a world only if that fails. With a world running, an
// interface is rebuilt over it and the function returns early, so startSection, restartOperation
// and scoresOperation play no part there. In the other cases a scene is presented, or
// recoverFromMissingConnection is called and the screen stays.
void KXPScreenUi::switchScreen(const std::string& name, unsigned int startSection, int restartOperation, int mode,
                               int scoresOperation)
{
    // A rebuilt interface takes this screen away: it stays alive to the end of the frame.
    retain();
    autorelease();
    KXPScreensController* controller = KXPScreensController::shared();
    const KXPScreensController::GameSceneCalls& calls = controller->gameSceneCalls();
    sg::SGScene* scene = nullptr;
    if (controller->openUiConnection(name, false)) {
        if (KXPScreen* game = gameScene()) {
            // Must come before rebuildInterface so that the request is in place when the new
            // interface is built.
            if (mode != SwitchKeepPause) {
                if (calls.setPauseRequest) {
                    calls.setPauseRequest(game, mode == SwitchAndPause);
                } else {
                    playerLog("[KXPScreenUi] game scene call setPauseRequest is not available");
                }
            }
            if (calls.rebuildInterface) {
                calls.rebuildInterface(game);
            } else {
                playerLog("[KXPScreenUi] game scene call rebuildInterface is not available");
                recoverFromMissingConnection(name);
            }
            return;
        }
        // No world is running, so the interface becomes a scene of its own.
        scene = controller->currentScene();
        if (scene == nullptr) {
            recoverFromMissingConnection(name);
            return;
        }
    } else {
        if (controller->hasSceneConnection(name, true) && !controller->hasSceneFactory()) {
            // The world exists but no game scene can be built yet: log and stay.
            playerLog("[KXPScreenUi] no world scene for \"%s\" yet: the screen stays", name.c_str());
            recoverFromMissingConnection(name);
            return;
        }
        if (!controller->openSceneConnection(name, true, scoresOperation)) {
            recoverFromMissingConnection(name);
            return;
        }
        scene = controller->currentScene();
        if (scene == nullptr) {
            recoverFromMissingConnection(name);
            return;
        }
        // The restart reaches the newly opened world before its scene is presented.
        if (restartOperation != 0) {
            if (KXPScreen* game = controller->currentWorldScreen(); game != nullptr && calls.applyRestart) {
                calls.applyRestart(game, restartOperation);
            } else if (!calls.applyRestart) {
                playerLog("[KXPScreenUi] game scene call applyRestart is not available");
            }
        }
    }
    // Set only once a scene is certain; the early returns above leave the earlier section id in
    // place.
    controller->setStartSectionId(static_cast<int>(startSection));
    presentScene(scene);
}

// Returns true if the switch was accepted and false if a close is running. A refused switch is not
// lost at once: it is stored, and finishCloseLeftShown runs it if that close leads nowhere.
bool KXPScreenUi::scheduleSwitchScreen(const std::string& name, unsigned int startSection, int restartOperation,
                                       int mode, int scoresOperation)
{
    // Everything is captured by value, the name included, because the switch may run long after
    // the caller's string is gone.
    auto run = [this, name, startSection, restartOperation, mode, scoresOperation] {
        switchScreen(name, startSection, restartOperation, mode, scoresOperation);
    };
    if (m_transitionState == KXPTransitionStateClose) {
        // Never in the middle of a close; a newer refusal replaces this one.
        m_refusedSwitch = std::move(run);
        return false;
    }
    // An accepted switch outdates an earlier refused one, which must not run after it.
    m_refusedSwitch = nullptr;
    runKeepingAlive(std::move(run));
    return true;
}

// Deferred handlers

void KXPScreenUi::runKeepingAlive(std::function<void()> action)
{
    // The action may take this screen away (a rebuilt interface, a new scene) while a button of it is
    // still being activated: the screen stays alive until the frame's autorelease pool drains.
    runAfterTransition([this, action = std::move(action)] {
        // Retained inside the deferred action, not at the button press, so the matching
        // autorelease falls to the pool of the frame in which the action runs. It also keeps this
        // valid for finishCloseLeftShown after the action has replaced the screen.
        retain();
        autorelease();
        action();
        finishCloseLeftShown();
    });
}

// Decides what happens when an action has run but the screen is still in its closing state: first
// the observers look again, then a refused switch is served, and only if neither gives anything
// does the screen return to idle.
void KXPScreenUi::finishCloseLeftShown()
{
    // Any one of these means there is nothing to repair: the screen is not closing, another action
    // is waiting, the screen has left the running scene, or a new scene is about to replace it.
    if (m_transitionState != KXPTransitionStateClose || hasDeferredAction() || !isRunning() || getParent() == nullptr ||
        sg::SGDirector::sharedDirector()->getNextScene() != nullptr) {
        // A refused switch waits for this close's end only; an event that still holds asks again.
        m_refusedSwitch = nullptr;
        return;
    }
    // The screen's event observers look once more: an event that came in this very frame (the game
    // just over) has its switch served now rather than after a second close.
    const std::vector<sg::SGNode*> nodes = m_nodeList;
    // Walks a copy because an observer's update may change m_nodeList, which would break the
    // iteration.
    for (sg::SGNode* node : nodes) {
        if (dynamic_cast<KXPObjectEventObserver*>(node) != nullptr) {
            // Zero time makes the observer look without advancing. A switch it asks for through
            // scheduleSwitchScreen is refused, since the state is still Close, and so lands in
            // m_refusedSwitch, where it is picked up just below.
            node->update(0.0f);
        }
    }
    // Taken out first: the switch may hand over a new one.
    std::function<void()> refused = std::move(m_refusedSwitch);
    m_refusedSwitch = nullptr;
    if (refused) {
        playerLog("[%s] the switch refused during the close comes now", m_model ? m_model->key().c_str() : "");
        refused();
        return;
    }
    playerLog("[%s] the close led nowhere: the screen stays", m_model ? m_model->key().c_str() : "");
    // Without this the state would stay Close and the guards in the button handlers would ignore
    // every later press.
    setTransitionState(KXPTransitionStateIdle);
}


// A press during a close is dropped, not queued; the four handlers that follow keep the same rule.
void KXPScreenUi::pauseButtonAction(sg::SGObject* sender)
{
    if (m_transitionState == KXPTransitionStateClose) {
        return;
    }
    runKeepingAlive([this, sender] { doPause(sender); });
}

void KXPScreenUi::restartButtonAction(sg::SGObject* sender)
{
    (void)sender;
    if (m_transitionState == KXPTransitionStateClose) {
        return;
    }
    runKeepingAlive([this] { doRestart(); });
}

void KXPScreenUi::restartCheckpointButtonAction(sg::SGObject* sender)
{
    (void)sender;
    if (m_transitionState == KXPTransitionStateClose) {
        return;
    }
    runKeepingAlive([this] { doRestartCheckpoint(); });
}

void KXPScreenUi::backButtonAction(sg::SGObject* sender)
{
    (void)sender;
    if (m_transitionState == KXPTransitionStateClose) {
        return;
    }
    runKeepingAlive([this] { doBack(); });
}

void KXPScreenUi::backToButtonAction(sg::SGObject* sender)
{
    if (m_transitionState == KXPTransitionStateClose) {
        return;
    }
    // The model is looked up now and held by the shared pointer, so the deferred part does not
    // depend on the sender. doBackTo accepts null.
    std::shared_ptr<KXModelObjectButton> button = buttonModelOf(sender);
    runKeepingAlive([this, button] { doBackTo(button); });
}

void KXPScreenUi::doPause(sg::SGObject* sender)
{
    KXPScreen* game = gameScene();
    if (game == nullptr) {
        return;
    }
    const auto& calls = KXPScreensController::shared()->gameSceneCalls();
    if (calls.pauseGame) {
        calls.pauseGame(game, sender);
    } else {
        playerLog("[KXPScreenUi] game scene call pauseGame is not available");
        recoverFromMissingConnection("Pause");
    }
}

void KXPScreenUi::doRestart()
{
    // finishCloseLeftShown runs right after this action, and an older refused switch would
    // otherwise be carried out on top of the restarted game.
    m_refusedSwitch = nullptr;
    KXPScreen* game = gameScene();
    if (game == nullptr) {
        return;
    }
    const auto& calls = KXPScreensController::shared()->gameSceneCalls();
    // Ads stay up only if the world itself is due a banner.
    if (!game->isBannerDue()) {
        hideAds();
    }
    // Comes before the restart so that the new round begins from the reset scores. This call is
    // optional and its absence is not logged.
    if (calls.applyScoreReset) {
        calls.applyScoreReset(game);
    }
    if (calls.applyRestart) {
        calls.applyRestart(game, kRestartAll);
    } else {
        playerLog("[KXPScreenUi] game scene call applyRestart is not available");
    }
}

void KXPScreenUi::doRestartCheckpoint()
{
    // Dropped for the same reason as in doRestart: it belongs to the round being left.
    m_refusedSwitch = nullptr;
    KXPScreen* game = gameScene();
    if (game == nullptr) {
        return;
    }
    const auto& calls = KXPScreensController::shared()->gameSceneCalls();
    // Unlike doRestart, this path uses neither applyScoreReset nor applyRestart. It empties the
    // switch states, ends the current game through endGame and then pops the interface to uncover
    // the world.
    KXSwitchStates::clear();
    if (!game->isBannerDue()) {
        hideAds();
    }
    game->resetNodeAnimations();
    if (calls.endGame) {
        calls.endGame(game, false);
    } else {
        playerLog("[KXPScreenUi] game scene call endGame is not available");
    }
    if (calls.popInterface) {
        calls.popInterface(game);
    } else {
        playerLog("[KXPScreenUi] game scene call popInterface is not available");
    }
}

// Over a running world only the top interface is popped and no scene is presented. Without a world
// the previous interface's scene is presented; an empty stack or a missing scene falls through to
// the recovery call.
void KXPScreenUi::doBack()
{
    KXPScreensController* controller = KXPScreensController::shared();
    if (KXPScreen* game = gameScene()) {
        const auto& calls = controller->gameSceneCalls();
        if (calls.popInterface) {
            calls.popInterface(game);
        } else {
            playerLog("[KXPScreenUi] game scene call popInterface is not available");
            recoverFromMissingConnection("back");
        }
        return;
    }
    if (controller->popUi()) {
        if (sg::SGScene* scene = controller->currentScene()) {
            presentScene(scene);
            return;
        }
    }
    recoverFromMissingConnection("back");
}

void KXPScreenUi::doBackTo(const std::shared_ptr<KXModelObjectButton>& button)
{
    if (!button) {
        return;
    }
    KXPScreensController* controller = KXPScreensController::shared();
    // Cleared before navigating, so a section left by an earlier lock button does not carry over
    // into the world opened here.
    controller->setStartSectionId(0);
    const int result = controller->navigate(button->backToWorld(), button->backToUi(),
                                            KXPScreensController::ScoresRollback);
    // Three outcomes: a scene to present, an interface change over the running world, or a
    // failure, which goes to the recovery call.
    if (result == KXPScreensController::NavigatePresent) {
        if (sg::SGScene* scene = controller->currentScene()) {
            presentScene(scene);
        } else {
            recoverFromMissingConnection(button->backTo());
        }
    } else if (result == KXPScreensController::NavigateInterfaceOnly) {
        if (KXPScreen* game = gameScene()) {
            const auto& calls = controller->gameSceneCalls();
            // Only a game that is over gets the restart, and before the interface is rebuilt on
            // it; a game still in play goes on as it was.
            if (calls.isGameOver && calls.isGameOver(game) && calls.applyRestart) {
                calls.applyRestart(game, kRestartRebuildOnly);
            }
            if (calls.rebuildInterface) {
                calls.rebuildInterface(game);
            } else {
                playerLog("[KXPScreenUi] game scene call rebuildInterface is not available");
            }
        }
    } else {
        recoverFromMissingConnection(button->backTo());
    }
}

// Handlers acting at once

void KXPScreenUi::resetButtonAction(sg::SGObject* sender)
{
    (void)sender;
    const std::shared_ptr<KXModelGeneralSettings> settings = KXModelGeneralSettings::shared();
    const std::string text = settings ? settings->resetText() : std::string();
    // Nothing is erased yet: the alert's answer arrives later in resetProgress. Without settings
    // the alert has an empty text.
    KXServices::shared()->showAlert(text.c_str(), this, KX_ALERT_CALLBACK(KXPScreenUi::resetProgress));
}

// Acts only on a confirmed answer. The settings are reset before save, so what is saved is the
// cleared state.
void KXPScreenUi::resetProgress(bool confirmed)
{
    if (!confirmed) {
        return;
    }
    KXPScoreStore::clear();
    KXPCheckpointStore::clear();
    KXLockStates::clear();
    KXPSettingsController* settings = KXPSettingsController::shared();
    settings->reset(true);
    settings->save();
}

void KXPScreenUi::reviewButtonAction(sg::SGObject* sender)
{
    (void)sender;
    KXServices::shared()->openReviewLink();
}

void KXPScreenUi::shareButtonAction(sg::SGObject* sender)
{
    (void)sender;
    playerLog("Share Button Action");
    // Only raises a flag. The work is left to update, because sharing the game field needs a frame
    // drawn with this screen hidden.
    m_sharePending = true;
}

void KXPScreenUi::exitButtonAction(sg::SGObject* sender)
{
    (void)sender;
    KXServices::shared()->exitGame();
}

void KXPScreenUi::customButtonAction(sg::SGObject* sender)
{
    if (std::shared_ptr<KXModelObjectButton> button = buttonModelOf(sender)) {
        KXAdCustom::shared()->buttonActivated(button->name());
    }
}

void KXPScreenUi::fullscreenButtonAction(sg::SGObject* sender)
{
    (void)sender;
    switchFullscreen(true);
}

void KXPScreenUi::windowedButtonAction(sg::SGObject* sender)
{
    (void)sender;
    switchFullscreen(false);
}

// Swaps the buttons, records the choice in the settings, where a later init reads it to set the
// buttons, and then changes the window itself.
void KXPScreenUi::switchFullscreen(bool fullscreen)
{
    if (m_fullscreenButton != nullptr) {
        m_fullscreenButton->setVisible(!fullscreen);
    }
    if (m_windowedButton != nullptr) {
        m_windowedButton->setVisible(fullscreen);
    }
    KXPSettingsController::shared()->setFullscreen(fullscreen);
    KXServices::shared()->setFullscreen(fullscreen);
}

void KXPScreenUi::unlockCharacterButtonAction(sg::SGObject* sender)
{
    (void)sender;
    unlockRandomCharacter();
}

// Characters bought with coins

sg::SGNode* KXPScreenUi::findCharacterSelector() const
{
    // Returns the first selector in the map, or null. Entries may lack a model, so that is tested
    // before its type is read.
    for (const NodeEntry& entry : m_nodeMap) {
        if (entry.first && entry.first->typeId() == KXModelObjectCharacterSelector::staticType()) {
            return entry.second;
        }
    }
    return nullptr;
}

// Shows the button only while at least one locked character can be paid for. It runs in init and
// again after an unlock attempt, as the coins spent may leave the remaining characters too dear.
void KXPScreenUi::refreshUnlockButton()
{
    KXPObjectButton* button = findButton("kUnlockCharacter");
    if (button == nullptr) {
        return;
    }
    if (KXModelController::shared()->getModels<KXModelAssetCharacter>().empty()) {
        button->setVisible(false);
        return;
    }
    button->setVisible(!affordableLockedCharacters().empty());
}

void KXPScreenUi::unlockRandomCharacter()
{
    const std::vector<int> candidates = affordableLockedCharacters();
    if (candidates.empty()) {
        const std::shared_ptr<KXModelGeneralSettings> settings = KXModelGeneralSettings::shared();
        const std::string text = settings ? settings->notEnoughCurrencyText() : std::string();
        KXServices::shared()->showAlert(text.c_str(), nullptr, nullptr);
        return;
    }
    // The list is not empty here, so the modulo is defined. With candidates {1, 4, 6} and a random
    // value of 17, 17 % 3 = 2 picks character 6.
    const int character = candidates[static_cast<std::size_t>(std::rand()) % candidates.size()];
    sg::SGNode* selector = findCharacterSelector();
    // With both a selector and a hook, the whole unlock is left to the hook: nothing is paid,
    // unlocked or saved here.
    if (selector != nullptr && selectorUnlockStorage()) {
        selectorUnlockStorage()(selector, character);
    } else {
        const auto characters = KXModelController::shared()->getModels<KXModelAssetCharacter>();
        // The unlock depends on the payment going through; if pay refuses, the settings stay as
        // they were. Unlocking and selecting come before the single save, so both are written
        // together.
        if (KXPUnlockWallet::pay(characters[static_cast<std::size_t>(character)]->price())) {
            KXPSettingsController* settings = KXPSettingsController::shared();
            settings->unlockCharacter(static_cast<std::uint32_t>(character));
            settings->setSelectedCharacter(character);
            settings->save();
        }
    }
    refreshUnlockButton();
}
