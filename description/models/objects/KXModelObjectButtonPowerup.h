#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectButtonPowerup.h"

// Button that uses a powerup.
class KXModelObjectButtonPowerup : public KXBaseModelObjectButtonPowerup {
    KX_MODEL_LEAF(KXModelObjectButtonPowerup, KXBaseModelObjectButtonPowerup, KXModelObjectButton, "Action Button")
};
