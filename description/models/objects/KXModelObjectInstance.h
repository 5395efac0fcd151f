#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectInstance.h"

// Instance object model.
class KXModelObjectInstance : public KXBaseModelObjectInstance {
    KX_MODEL_LEAF(KXModelObjectInstance, KXBaseModelObjectInstance, KXModelObject, "")
};
