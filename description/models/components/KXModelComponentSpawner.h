#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

// Spawner of a unit.
class KXModelComponentSpawner : public KXModelComponent {
    KX_MODEL_LEAF(KXModelComponentSpawner, KXModelComponent, KXModelComponent, "Spawner")
};
