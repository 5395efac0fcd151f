#pragma once

#include <string>

#include "description/models/objects/KXModelObject.h"

// Attributes of an observer that leads along its graph port when its event occurs.
class KXBaseModelObjectEventObserver : public KXModelObject {
    KX_MODEL_BASE(KXBaseModelObjectEventObserver, KXModelObject)
};
