#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

// Wake-up and sleep distances of a unit.
class KXModelComponentWakeup : public KXModelComponent {
    KX_MODEL_LEAF(KXModelComponentWakeup, KXModelComponent, KXModelComponent, "Wake Up")
};
