#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/resources/KXBaseModelAnimation.h"

// Animation model: timed objects shown by an animation attribute.
class KXModelAnimation : public KXBaseModelAnimation {
    KX_MODEL_LEAF(KXModelAnimation, KXBaseModelAnimation, KXModel, "")
};
