#pragma once

#include <string>

#include "description/models/assets/KXModelAsset.h"

// Attributes of a powerup asset.
class KXBaseModelAssetPowerup : public KXModelAsset {
    KX_MODEL_BASE(KXBaseModelAssetPowerup, KXModelAsset)
};
