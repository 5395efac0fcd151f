#pragma once

#include <string>

#include "description/models/components/KXModelComponent.h"

// Attributes of the motor component.
class KXBaseModelComponentMotor : public KXModelComponent {
    KX_MODEL_BASE(KXBaseModelComponentMotor, KXModelComponent)
};
