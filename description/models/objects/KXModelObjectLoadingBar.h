#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObject.h"

// The loading bar of the loading screen.
class KXModelObjectLoadingBar : public KXModelObject {
    KX_MODEL_LEAF(KXModelObjectLoadingBar, KXModelObject, KXModelObject, "Loading Bar")
};
