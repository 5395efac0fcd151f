#pragma once

#include <string>

#include "description/models/objects/KXModelObject.h"

// Attributes of an unlocker object.
class KXBaseModelObjectUnlocker : public KXModelObject {
    KX_MODEL_BASE(KXBaseModelObjectUnlocker, KXModelObject)
};
