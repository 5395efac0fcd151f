#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectAsset.h"

// A placed powerup.
class KXModelObjectAssetPowerup : public KXModelObjectAsset {
    KX_MODEL_LEAF(KXModelObjectAssetPowerup, KXModelObjectAsset, KXModelObjectAsset, "")
};
