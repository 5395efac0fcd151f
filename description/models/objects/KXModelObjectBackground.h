#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObject.h"

// A background layer of a screen.
class KXModelObjectBackground : public KXModelObject {
    KX_MODEL_LEAF(KXModelObjectBackground, KXModelObject, KXModelObject, "Untitled")
};
