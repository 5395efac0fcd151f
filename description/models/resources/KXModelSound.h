/*
 * Declares the concrete sound class, which takes its path code from its base.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/resources/KXBaseModelSound.h"

// Sound model.
class KXModelSound : public KXBaseModelSound {
    KX_MODEL_LEAF(KXModelSound, KXBaseModelSound, KXModel, "")
};
