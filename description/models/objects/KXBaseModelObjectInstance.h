#pragma once

#include <string>

#include "description/models/objects/KXModelObject.h"

// Attributes of a placed instance of another object.
class KXBaseModelObjectInstance : public KXModelObject {
    KX_MODEL_BASE(KXBaseModelObjectInstance, KXModelObject)
};
