#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectEventObserver.h"

// Event observer model.
class KXModelObjectEventObserver : public KXBaseModelObjectEventObserver {
    KX_MODEL_LEAF(KXModelObjectEventObserver, KXBaseModelObjectEventObserver, KXModelObject, "Event Observer")
};
