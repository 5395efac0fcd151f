#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/resources/KXBaseModelAtlas.h"

// Atlas model: sprites packed into one texture.
class KXModelAtlas : public KXBaseModelAtlas {
    KX_MODEL_LEAF(KXModelAtlas, KXBaseModelAtlas, KXModel, "")
};
