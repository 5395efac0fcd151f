#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObject.h"

// A control driven by swipes.
class KXModelObjectSwipeControl : public KXModelObject {
    KX_MODEL_LEAF(KXModelObjectSwipeControl, KXModelObject, KXModelObject, "")
};
