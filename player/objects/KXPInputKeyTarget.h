#pragma once

#include <vector>

#include "engine/menus/SGPressRecord.h"

namespace sg {
class SGMenuItem;
class SGNode;
}

// What the input controller's key handling asks of the current screen. The screen layer installs a
// hook that returns the current screen as this interface (KXPInputController::setKeyTargetHook).
class KXPInputKeyTarget {
public:
    virtual ~KXPInputKeyTarget() = default;

    virtual void keyBackClicked() {}
    virtual void keyDown(int keyCode) { (void)keyCode; }
    virtual void keyUp(int keyCode) { (void)keyCode; }
    // Moves the highlight among the screen's buttons (12 up, 13 down, 14 left, 15 right).
    virtual void moveHighlight(int direction) { (void)direction; }
    // The hold of the highlighted button by one press key (its holder in the press record): each
    // key's own, so that two keys held together press it once, and each key's end lets go of its
    // own hold alone.
    static sg::SGPressRecord::Holder highlightHoldOf(const sg::SGPressRecord::Holder& key)
    {
        return sg::SGPressRecord::Holder{sg::SGPressRecord::Source::HighlightKey, key.id};
    }
    // A press key went down: the highlighted button, when in the keys' reach, is held by that key's
    // own hold until the key comes up (pressHighlightedButton) or is cancelled (the key router lets
    // go of it then).
    virtual void holdHighlightedButton(const sg::SGPressRecord::Holder& key) { (void)key; }
    // A press key came up: the button its own hold holds is pressed, once, unless a finger or another
    // key still holds it (that holder's release acts). A key that held nothing presses nothing.
    virtual void pressHighlightedButton(const sg::SGPressRecord::Holder& key) { (void)key; }
    // The screen a key's press acts on: the screen in front (a game scene's interface screen); null
    // without one.
    virtual sg::SGNode* frontScreen() { return nullptr; }
    // Presses, as the key's own press in the press record, the shown and enabled buttons whose
    // "Keyboard Key" is the code (in the numbering of the game's key bindings); answers whether
    // there was any: the key is then those buttons' alone.
    virtual bool pressKeyButtons(int bindingCode, const sg::SGPressRecord::Holder& key)
    {
        (void)bindingCode;
        (void)key;
        return false;
    }
    // Activates the buttons that a key's press held, released on the screen it went down on; each
    // only while still shown and enabled there.
    virtual void activateKeyButtons(const std::vector<sg::SGMenuItem*>& buttons) { (void)buttons; }
    // A held key whose release will not act (a system panel took the keys, or its screen went): what
    // it holds down lets go, and nothing is activated, moved or pressed.
    virtual void cancelKey(int keyCode) { (void)keyCode; }
};
