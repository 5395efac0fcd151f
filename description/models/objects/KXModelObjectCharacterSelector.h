#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectCharacterSelector.h"

// Character selector model.
class KXModelObjectCharacterSelector : public KXBaseModelObjectCharacterSelector {
    KX_MODEL_LEAF(KXModelObjectCharacterSelector, KXBaseModelObjectCharacterSelector, KXModelObject, "")
};
