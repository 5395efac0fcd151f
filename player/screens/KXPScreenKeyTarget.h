#pragma once

#include "player/objects/KXPInputKeyTarget.h"

// The current screen as the input controller's key target. A screen that listens to the keypad
// itself (the game scene, while on the stage) hears key down and up from the dispatcher, so they are
// not passed to it a second time here; back, the highlight and its press always go to the screen.
// Buttons whose "Keyboard Key" is a key's binding code are pressed when it goes down, as the key's own
// press in the press record, when they are on the current screen, visible and enabled; the release
// of that press activates them when still so. Main thread only.
class KXPScreenKeyTarget : public KXPInputKeyTarget {
public:
    // Installs the hook that answers the current screen through this target; once per process.
    static void install();
    // The target for the current screen (KXPScreen::currentScreen); null when there is none.
    static KXPInputKeyTarget* current();

    void keyBackClicked() override;
    void keyDown(int keyCode) override;
    void keyUp(int keyCode) override;
    void moveHighlight(int direction) override;
    void holdHighlightedButton(const sg::SGPressRecord::Holder& key) override;
    void pressHighlightedButton(const sg::SGPressRecord::Holder& key) override;
    // The current screen, or the interface screen in front of a game scene.
    sg::SGNode* frontScreen() override;
    bool pressKeyButtons(int bindingCode, const sg::SGPressRecord::Holder& key) override;
    void activateKeyButtons(const std::vector<sg::SGMenuItem*>& buttons) override;
    // The screen lets go of what the key holds (the key router ends a press key's hold of the
    // highlighted button).
    void cancelKey(int keyCode) override;
};
