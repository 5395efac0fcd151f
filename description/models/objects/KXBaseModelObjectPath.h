#pragma once

#include <string>

#include "description/models/objects/KXModelObjectAsset.h"

// Attributes of a path along which objects move.
class KXBaseModelObjectPath : public KXModelObjectAsset {
    KX_MODEL_BASE(KXBaseModelObjectPath, KXModelObjectAsset)
};
