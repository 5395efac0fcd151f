#pragma once

#include <string>

#include "description/models/components/KXModelComponent.h"

// Attributes of the ghost-jump component.
class KXBaseModelComponentIsoJump : public KXModelComponent {
    KX_MODEL_BASE(KXBaseModelComponentIsoJump, KXModelComponent)
};
