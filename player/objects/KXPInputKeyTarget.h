#pragma once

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
    virtual void pressHighlightedButton() {}
    // Presses, or releases and activates, the shown buttons whose "Keyboard Key" is the code (in
    // the numbering of the game's key bindings). The press answers whether the code named any such
    // button: the key is then that button's alone.
    virtual bool pressKeyButtons(int bindingCode) { (void)bindingCode; return false; }
    virtual void releaseKeyButtons(int bindingCode) { (void)bindingCode; }
    // A held key will not be released to the game (a system panel took the keys): what it holds
    // down lets go, and nothing is activated, moved or pressed.
    virtual void cancelKey(int keyCode) { (void)keyCode; }
    virtual void cancelKeyButtons(int bindingCode) { (void)bindingCode; }
};
