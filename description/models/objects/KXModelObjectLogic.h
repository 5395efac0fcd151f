#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectLogic.h"

// Logic zone model: changes the units of one obstacle asset that touch it.
class KXModelObjectLogic : public KXBaseModelObjectLogic {
    KX_MODEL_LEAF(KXModelObjectLogic, KXBaseModelObjectLogic, KXModelObjectAsset, "Transform")
};
