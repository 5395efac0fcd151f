#pragma once

#include <string>

#include "description/models/assets/KXModelAsset.h"

// Attributes of a character asset: a playable character.
class KXBaseModelAssetCharacter : public KXModelAsset {
    KX_MODEL_BASE(KXBaseModelAssetCharacter, KXModelAsset)
};
