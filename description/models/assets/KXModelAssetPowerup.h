/*
 * Completes the powerup asset in the KXModelAsset family, with "Powerup" as its text.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/assets/KXBaseModelAssetPowerup.h"

// Powerup asset model.
class KXModelAssetPowerup : public KXBaseModelAssetPowerup {
    KX_MODEL_LEAF(KXModelAssetPowerup, KXBaseModelAssetPowerup, KXModelAsset, "Powerup")
};
