#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/store/KXModel.h"

// Attributes of a sprite model: one image of a sprite container.
class KXBaseModelSprite : public KXModel {
    KX_MODEL_BASE(KXBaseModelSprite, KXModel)
};
