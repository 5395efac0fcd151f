#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelCompound.h"

// A model with behaviour components; not registered, the family root of assets, objects and screens.
class KXModelCompound : public KXBaseModelCompound {
    KX_MODEL_LEAF(KXModelCompound, KXBaseModelCompound, KXModel, "")
};
