#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

// Score rules of a world.
class KXModelComponentScore : public KXModelComponent {
    KX_MODEL_LEAF(KXModelComponentScore, KXModelComponent, KXModelComponent, "Score")
};
