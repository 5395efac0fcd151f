#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

// Distances past which a world removes its objects.
class KXModelComponentDeletionThreshold : public KXModelComponent {
    KX_MODEL_LEAF(KXModelComponentDeletionThreshold, KXModelComponent, KXModelComponent, "Object Deletion Threshold")
};
