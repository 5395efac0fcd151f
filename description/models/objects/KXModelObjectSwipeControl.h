#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObject.h"

// A swipe area: placed like any object, no attributes of its own. The runtime area recognises the
// swipes with KXSwipeGesture.
class KXModelObjectSwipeControl : public KXModelObject {
    KX_MODEL_LEAF(KXModelObjectSwipeControl, KXModelObject, KXModelObject, "")
};
