#pragma once

#include <string>

#include "description/models/objects/KXModelObjectButton.h"

// Attributes of a button that uses a powerup.
class KXBaseModelObjectButtonPowerup : public KXModelObjectButton {
    KX_MODEL_BASE(KXBaseModelObjectButtonPowerup, KXModelObjectButton)
};
