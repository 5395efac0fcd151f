/*
 * Completes the obstacle asset in the KXModelAsset family, passing "Obstacle" as the macro's text.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/assets/KXBaseModelAssetObstacle.h"

// Obstacle asset model.
class KXModelAssetObstacle : public KXBaseModelAssetObstacle {
    KX_MODEL_LEAF(KXModelAssetObstacle, KXBaseModelAssetObstacle, KXModelAsset, "Obstacle")
};
