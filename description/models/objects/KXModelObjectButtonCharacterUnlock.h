#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectButtonCharacterUnlock.h"

// Button that unlocks one character.
class KXModelObjectButtonCharacterUnlock : public KXBaseModelObjectButtonCharacterUnlock {
    KX_MODEL_LEAF(KXModelObjectButtonCharacterUnlock, KXBaseModelObjectButtonCharacterUnlock, KXModelObjectButton, "Single Unlock")
};
