/*
 * Gives the interface screen its own class over KXBaseModelScreen, with one macro as body.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/screens/KXBaseModelScreen.h"

// Interface screen model.
class KXModelScreen : public KXBaseModelScreen {
    KX_MODEL_LEAF(KXModelScreen, KXBaseModelScreen, KXModelCompound, "")
};
