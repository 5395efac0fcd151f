#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectButton.h"

// Button that switches sound or music; its two pictures are called "Sound is ON" (the inherited
// "Image") and "Sound is OFF" (the inherited "Image Selected"), in their places.
class KXModelObjectButtonSoundControl : public KXModelObjectButton {
    KX_MODEL_FAMILY(KXModelObjectButtonSoundControl, KXModelObjectButton, "Audio Button")

public:
    // The button, then the two pictures renamed silently.
    explicit KXModelObjectButtonSoundControl(const std::string& name);
    // The button copy; the two pictures re-bound under their new names.
    KXModelObjectButtonSoundControl(const KXModelObjectButtonSoundControl& source);
};
