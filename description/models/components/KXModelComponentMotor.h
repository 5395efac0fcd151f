/*
 * Declares the "Motor" leaf, which adds nothing to KXBaseModelComponentMotor beyond what the leaf
 * macro supplies.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXBaseModelComponentMotor.h"

// Motor component.
class KXModelComponentMotor : public KXBaseModelComponentMotor {
    KX_MODEL_LEAF(KXModelComponentMotor, KXBaseModelComponentMotor, KXModelComponent, "Motor")
};
