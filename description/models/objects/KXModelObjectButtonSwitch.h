#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectButton.h"

// Button with two states.
class KXModelObjectButtonSwitch : public KXModelObjectButton {
    KX_MODEL_LEAF(KXModelObjectButtonSwitch, KXModelObjectButton, KXModelObjectButton, "Switch Button")
};
