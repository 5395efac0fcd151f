#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelObjectLockButton.h"

// Lock button model.
class KXModelObjectLockButton : public KXBaseModelObjectLockButton {
    KX_MODEL_LEAF(KXModelObjectLockButton, KXBaseModelObjectLockButton, KXModelObjectButton, "Lock Button")
};
