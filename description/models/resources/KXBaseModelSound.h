#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/store/KXModel.h"

// Attributes of a sound model: one sound file of the game.
class KXBaseModelSound : public KXModel {
    KX_MODEL_BASE(KXBaseModelSound, KXModel)
};
