#include "player/screens/KXPScreenKeyTarget.h"

#include <vector>

#include "engine/nodes/SGNode.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPScreen.h"

namespace {

bool listensToKeypad(KXPScreen* screen)
{
    return screen->isKeypadEnabled() && screen->isRunning();
}

// Shown, with every ancestor up to the screen shown too.
bool shownOn(sg::SGNode* node, KXPScreen* screen)
{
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
    screen->retain();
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

bool KXPScreenKeyTarget::pressKeyButtons(int bindingCode)
{
    KXPScreen* screen = KXPScreen::currentScreen();
    if (screen == nullptr) {
        return false;
    }
    screen->retain();
    const std::vector<KXPObjectButton*> buttons = keyButtonsOn(screen, bindingCode);
    for (KXPObjectButton* button : buttons) {
        if (!button->isSelected()) {
            button->selected();
        }
        button->release();
    }
    screen->release();
    return !buttons.empty();
}

void KXPScreenKeyTarget::releaseKeyButtons(int bindingCode)
{
    KXPScreen* screen = KXPScreen::currentScreen();
    if (screen == nullptr) {
        return;
    }
    screen->retain();
    for (KXPObjectButton* button : keyButtonsOn(screen, bindingCode)) {
        // Only a button the key pressed is activated: a key held since before the screen came does
        // not press its buttons.
        if (button->isSelected() && button->isEnabled()) {
            button->unselected();
            button->activate();
        }
        button->release();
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

void KXPScreenKeyTarget::cancelKeyButtons(int bindingCode)
{
    KXPScreen* screen = KXPScreen::currentScreen();
    if (screen == nullptr) {
        return;
    }
    screen->retain();
    for (KXPObjectButton* button : keyButtonsOn(screen, bindingCode)) {
        if (button->isSelected()) {
            button->unselected();
        }
        button->release();
    }
    screen->release();
}

void KXPScreenKeyTarget::moveHighlight(int direction)
{
    if (KXPScreen* screen = KXPScreen::currentScreen()) {
        screen->moveHighlight(direction);
    }
}

void KXPScreenKeyTarget::pressHighlightedButton()
{
    if (KXPScreen* screen = KXPScreen::currentScreen()) {
        screen->pressHighlightedButton();
    }
}
