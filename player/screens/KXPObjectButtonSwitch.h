#pragma once

#include <memory>

#include "player/screens/KXPObjectButton.h"

// An on/off switch whose position is kept per button model in KXSwitchStates during play (on until
// stored otherwise). Every press that goes down on it (a finger, its key, a press key on the key
// highlight) toggles it, once however many hold it together, and sends action code 12 (turned off)
// or 11 (turned on) to the current input controller; the key highlight alone never does, and shows
// as a frame (its selected image is the look of a touch that toggles). It never calls its target and
// never uses the base press and release callbacks.
class KXPObjectButtonSwitch : public KXPObjectButton {
public:
    // An autoreleased button of the three images (any but the normal one may be null), no target.
    static KXPObjectButtonSwitch* create(sg::SGNode* normalImage, sg::SGNode* selectedImage,
                                         sg::SGNode* disabledImage);
    // An autoreleased button with the standard images of the model (no model set yet), no target.
    static KXPObjectButtonSwitch* createWithImagesOf(const std::shared_ptr<KXModelObjectButton>& model);

    // The base set-up, then the stored position (on when none is stored; nothing is inserted).
    void initWithModel(const std::shared_ptr<KXModelObjectButton>& model) override;
    // The selected image, the stored position, the click sound when enabled, then the toggle.
    void selected() override;
    // The normal image and, when enabled, the release sound.
    void unselected() override;
    // Nothing: a switch never activates.
    void activate() override;

    bool isOn() const { return m_on; }

private:
    // on := the stored position of the model; on when none is stored (restarts empty the states).
    void readStoredState();
    // The stored position, the click sound when enabled, then the flip, its action and its storing.
    void toggle();

    bool m_on = true;
};
