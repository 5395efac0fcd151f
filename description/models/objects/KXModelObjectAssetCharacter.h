#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"

// A placed playable character.
class KXModelObjectAssetCharacter : public KXModelObjectAsset {
    KX_MODEL_LEAF(KXModelObjectAssetCharacter, KXModelObjectAsset, KXModelObjectAsset, "")
};
