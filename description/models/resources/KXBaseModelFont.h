#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/store/KXModel.h"

// Attributes of a font model: one bitmap font of the game.
class KXBaseModelFont : public KXModel {
    KX_MODEL_BASE(KXBaseModelFont, KXModel)
};
