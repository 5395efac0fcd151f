/*
 * Completes the character asset: its attributes come from the base, its family is KXModelAsset.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/assets/KXBaseModelAssetCharacter.h"

// Character asset model.
class KXModelAssetCharacter : public KXBaseModelAssetCharacter {
    KX_MODEL_LEAF(KXModelAssetCharacter, KXBaseModelAssetCharacter, KXModelAsset, "")
};
