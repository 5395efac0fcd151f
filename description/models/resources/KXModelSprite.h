/*
 * Declares the concrete sprite class, the exact type that sprite containers collect as frames.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/resources/KXBaseModelSprite.h"

// Sprite model.
class KXModelSprite : public KXBaseModelSprite {
    KX_MODEL_LEAF(KXModelSprite, KXBaseModelSprite, KXModel, "")
};
