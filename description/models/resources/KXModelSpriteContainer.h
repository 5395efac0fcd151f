#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/resources/KXBaseModelSpriteContainer.h"

// Sprite container model: the frames of one image or animation.
class KXModelSpriteContainer : public KXBaseModelSpriteContainer {
    KX_MODEL_LEAF(KXModelSpriteContainer, KXBaseModelSpriteContainer, KXModel, "")
};
