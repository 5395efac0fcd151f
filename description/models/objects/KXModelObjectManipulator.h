#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObject.h"

// A control that manipulates the controlled characters.
class KXModelObjectManipulator : public KXModelObject {
    KX_MODEL_LEAF(KXModelObjectManipulator, KXModelObject, KXModelObject, "")
};
