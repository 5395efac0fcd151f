#pragma once

#include <string>

#include "description/models/objects/KXModelObject.h"

// Attributes of the character selector of an interface screen.
class KXBaseModelObjectCharacterSelector : public KXModelObject {
    KX_MODEL_BASE(KXBaseModelObjectCharacterSelector, KXModelObject)
};
