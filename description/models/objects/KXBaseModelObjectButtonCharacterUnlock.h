#pragma once

#include <string>

#include "description/models/objects/KXModelObjectButton.h"

// Attributes of a button that unlocks one character.
class KXBaseModelObjectButtonCharacterUnlock : public KXModelObjectButton {
    KX_MODEL_BASE(KXBaseModelObjectButtonCharacterUnlock, KXModelObjectButton)
};
