#pragma once

#include <string>

#include "description/models/assets/KXModelAsset.h"

// Attributes of an obstacle asset.
class KXBaseModelAssetObstacle : public KXModelAsset {
    KX_MODEL_BASE(KXBaseModelAssetObstacle, KXModelAsset)
};
