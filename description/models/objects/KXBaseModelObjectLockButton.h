#pragma once

#include <string>

#include "description/models/objects/KXModelObjectButton.h"

// Attributes of a button that unlocks a locked part of the game.
class KXBaseModelObjectLockButton : public KXModelObjectButton {
    KX_MODEL_BASE(KXBaseModelObjectLockButton, KXModelObjectButton)
};
