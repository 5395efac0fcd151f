#pragma once

#include <string>

#include "description/models/objects/KXModelObjectImage.h"

// Attributes of every button model.
class KXBaseModelObjectButton : public KXModelObjectImage {
    KX_MODEL_BASE(KXBaseModelObjectButton, KXModelObjectImage)
};
