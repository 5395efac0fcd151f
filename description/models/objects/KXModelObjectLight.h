#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectLight.h"

// Light model.
class KXModelObjectLight : public KXBaseModelObjectLight {
    KX_MODEL_LEAF(KXModelObjectLight, KXBaseModelObjectLight, KXModelObjectAsset, "Light")
};
