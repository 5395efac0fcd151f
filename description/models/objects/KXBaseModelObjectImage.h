#pragma once

#include <string>

#include "description/models/objects/KXModelObject.h"

// Attributes of an image object: a placed picture of an interface screen.
class KXBaseModelObjectImage : public KXModelObject {
    KX_MODEL_BASE(KXBaseModelObjectImage, KXModelObject)
};
