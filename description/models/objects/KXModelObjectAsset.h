#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObject.h"

// A placed object that shows a designer asset; base of every physics object model.
class KXModelObjectAsset : public KXModelObject {
    KX_MODEL_LEAF(KXModelObjectAsset, KXModelObject, KXModelObject, "")
};
