#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectButton.h"

// Button that switches sound or music.
class KXModelObjectButtonSoundControl : public KXModelObjectButton {
    KX_MODEL_LEAF(KXModelObjectButtonSoundControl, KXModelObjectButton, KXModelObjectButton, "Audio Button")
};
