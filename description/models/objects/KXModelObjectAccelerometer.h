#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectManipulator.h"

// A tilt control driven by the accelerometer.
class KXModelObjectAccelerometer : public KXModelObjectManipulator {
    KX_MODEL_LEAF(KXModelObjectAccelerometer, KXModelObjectManipulator, KXModelObjectManipulator, "")
};
