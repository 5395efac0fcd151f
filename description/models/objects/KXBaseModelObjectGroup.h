#pragma once

#include <string>

#include "description/models/objects/KXModelObject.h"

// Attributes of a group layer of placed objects.
class KXBaseModelObjectGroup : public KXModelObject {
    KX_MODEL_BASE(KXBaseModelObjectGroup, KXModelObject)
};
