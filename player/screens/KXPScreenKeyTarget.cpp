/*
 * Routes key input to whichever screen is current when each call arrives. No screen is stored
 * here, so with none current the calls do nothing or return null or false. install() gives the
 * input controller current() as its hook, which yields one shared target while a screen exists.
 * Raw key events are passed on only to a screen that does not listen to the keypad itself, while
 * back, cancel and highlight calls go straight through. Buttons bound to a key take part only if
 * running, enabled and shown on that screen.
 */
#include "player/screens/KXPScreenKeyTarget.h"

#include <vector>

#include "engine/nodes/SGNode.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenScene.h"

namespace {

bool listensToKeypad(KXPScreen* screen)
{
    return screen->isKeypadEnabled() && screen->isRunning();
}

// Shown, with every ancestor up to the screen shown too.
bool shownOn(sg::SGNode* node, KXPScreen* screen)
{
    // Visibility is tested before identity, so a hidden screen hides its buttons too. A node
    // outside the screen runs off the top of the tree and gives false, even if all its ancestors
    // are visible.
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
        if (node == screen) {
            return true;
        }
    }
    return false;
}

// The buttons of the key on the screen, in registration order; retained for the caller.
std::vector<KXPObjectButton*> keyButtonsOn(KXPScreen* screen, int keyCode)
{
    // Each button is retained because pressing one may remove another; the caller must release
    // every entry once.
    std::vector<KXPObjectButton*> buttons;
    for (KXPObjectButton* button : KXPInputController::keyButtons(keyCode)) {
        if (button->isRunning() && button->isEnabled() && shownOn(button, screen)) {
            button->retain();
            buttons.push_back(button);
        }
    }
    return buttons;
}

} // namespace

void KXPScreenKeyTarget::install()
{
    // The static initialiser runs once, so repeated calls leave the hook as first set.
    static const bool installed = [] {
        KXPInputController::setKeyTargetHook(&KXPScreenKeyTarget::current);
        return true;
    }();
    (void)installed;
}

KXPInputKeyTarget* KXPScreenKeyTarget::current()
{
    static KXPScreenKeyTarget target;
    return KXPScreen::currentScreen() != nullptr ? &target : nullptr;
}

void KXPScreenKeyTarget::keyBackClicked()
{
    if (KXPScreen* screen = KXPScreen::currentScreen()) {
        screen->keyBackClicked();
    }
}

void KXPScreenKeyTarget::keyDown(int keyCode)
{
    KXPScreen* screen = KXPScreen::currentScreen();
    if (screen == nullptr) {
        return;
    }
    // Held across the call because a key handler may replace the scene and drop this screen.
    screen->retain();
    // A listening screen is skipped so that one key event does not reach it twice.
    if (!listensToKeypad(screen)) {
        screen->keyDown(keyCode);
    }
    screen->release();
}

void KXPScreenKeyTarget::keyUp(int keyCode)
{
    KXPScreen* screen = KXPScreen::currentScreen();
    if (screen == nullptr) {
        return;
    }
    screen->retain();
    if (!listensToKeypad(screen)) {
        screen->keyUp(keyCode);
    }
    screen->release();
}

sg::SGNode* KXPScreenKeyTarget::frontScreen()
{
    KXPScreen* screen = KXPScreen::currentScreen();
    if (screen == nullptr) {
        return nullptr;
    }
    if (KXPScreenScene* scene = screen->asScreenScene(); scene != nullptr && scene->interfaceScreen() != nullptr) {
        return scene->interfaceScreen();
    }
    return screen;
}

bool KXPScreenKeyTarget::pressKeyButtons(int bindingCode, const sg::SGPressRecord::Holder& key)
{
    KXPScreen* screen = KXPScreen::currentScreen();
    if (screen == nullptr) {
        return false;
    }
    screen->retain();
    sg::SGNode* front = frontScreen();
    // The list is fixed before the first press: if button one hides button two, two is still
    // pressed.
    const std::vector<KXPObjectButton*> buttons = keyButtonsOn(screen, bindingCode);
    for (KXPObjectButton* button : buttons) {
        // The button's first holder presses it; one held already (by the highlight) stays pressed.
        sg::SGPressRecord::shared().press(key, front, button);
        button->release();
    }
    screen->release();
    // True means at least one button was found, even if another holder already had it pressed.
    return !buttons.empty();
}

void KXPScreenKeyTarget::activateKeyButtons(const std::vector<sg::SGMenuItem*>& buttons)
{
    KXPScreen* screen = KXPScreen::currentScreen();
    if (screen == nullptr) {
        return;
    }
    screen->retain();
    for (sg::SGMenuItem* item : buttons) {
        auto* button = dynamic_cast<KXPObjectButton*>(item);
        // Checked afresh for each item, so a button hidden or disabled by an earlier activation is
        // skipped. Items are not retained ahead of their turn, so the caller must keep the whole
        // list alive.
        if (button != nullptr && button->isRunning() && button->isEnabled() && shownOn(button, screen)) {
            button->retain();
            button->activate();
            button->release();
        }
    }
    screen->release();
}

void KXPScreenKeyTarget::cancelKey(int keyCode)
{
    KXPScreen* screen = KXPScreen::currentScreen();
    if (screen == nullptr) {
        return;
    }
    screen->retain();
    screen->keyCancelled(keyCode);
    screen->release();
}

void KXPScreenKeyTarget::moveHighlight(int direction)
{
    if (KXPScreen* screen = KXPScreen::currentScreen()) {
        screen->moveHighlight(direction);
    }
}

void KXPScreenKeyTarget::holdHighlightedButton(const sg::SGPressRecord::Holder& key)
{
    if (KXPScreen* screen = KXPScreen::currentScreen()) {
        screen->holdHighlightedButton(key);
    }
}

void KXPScreenKeyTarget::pressHighlightedButton(const sg::SGPressRecord::Holder& key)
{
    if (KXPScreen* screen = KXPScreen::currentScreen()) {
        screen->pressHighlightedButton(key);
    }
}
