#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectLabel.h"

// Label model.
class KXModelObjectLabel : public KXBaseModelObjectLabel {
    KX_MODEL_LEAF(KXModelObjectLabel, KXBaseModelObjectLabel, KXModelObject, "Untitled")
};
