#pragma once

#include <string>

#include "description/models/components/KXModelComponent.h"

// Attributes of the advanced-move component.
class KXBaseModelComponentMove : public KXModelComponent {
    KX_MODEL_BASE(KXBaseModelComponentMove, KXModelComponent)
};
