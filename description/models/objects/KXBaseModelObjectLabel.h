#pragma once

#include <string>

#include "description/models/objects/KXModelObject.h"

// Attributes of a text label.
class KXBaseModelObjectLabel : public KXModelObject {
    KX_MODEL_BASE(KXBaseModelObjectLabel, KXModelObject)
};
