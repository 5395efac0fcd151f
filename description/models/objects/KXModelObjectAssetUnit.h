#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectAssetUnit.h"

// A placed unit: an obstacle asset with its own spawner and wake-up components.
class KXModelObjectAssetUnit : public KXBaseModelObjectAssetUnit {
    KX_MODEL_LEAF(KXModelObjectAssetUnit, KXBaseModelObjectAssetUnit, KXModelObjectAsset, "")
};
