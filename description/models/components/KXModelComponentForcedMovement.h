#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

// Forced movement of a world.
class KXModelComponentForcedMovement : public KXModelComponent {
    KX_MODEL_LEAF(KXModelComponentForcedMovement, KXModelComponent, KXModelComponent, "Forced Movement")
};
