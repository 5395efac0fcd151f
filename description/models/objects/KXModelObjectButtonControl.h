#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectButton.h"

// Button that sends a control action to the input controller.
class KXModelObjectButtonControl : public KXModelObjectButton {
    KX_MODEL_LEAF(KXModelObjectButtonControl, KXModelObjectButton, KXModelObjectButton, "")
};
