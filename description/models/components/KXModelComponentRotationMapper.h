#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

// Maps the body rotation to animations.
class KXModelComponentRotationMapper : public KXModelComponent {
    KX_MODEL_LEAF(KXModelComponentRotationMapper, KXModelComponent, KXModelComponent, "Rotation Mapper")
};
