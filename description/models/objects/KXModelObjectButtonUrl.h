#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectButton.h"

// Button that opens a web link.
class KXModelObjectButtonUrl : public KXModelObjectButton {
    KX_MODEL_LEAF(KXModelObjectButtonUrl, KXModelObjectButton, KXModelObjectButton, "Url Button")
};
