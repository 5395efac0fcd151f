#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectImage.h"

// Image object model.
class KXModelObjectImage : public KXBaseModelObjectImage {
    KX_MODEL_LEAF(KXModelObjectImage, KXBaseModelObjectImage, KXModelObject, "Image")
};
