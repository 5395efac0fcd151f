#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectButton.h"

// Button model; a navigation button leads along the graph port of its name.
class KXModelObjectButton : public KXBaseModelObjectButton {
    KX_MODEL_LEAF(KXModelObjectButton, KXBaseModelObjectButton, KXModelObjectImage, "Navigation Button")
};
