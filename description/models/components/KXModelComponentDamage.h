#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

// Damage that an object deals.
class KXModelComponentDamage : public KXModelComponent {
    KX_MODEL_LEAF(KXModelComponentDamage, KXModelComponent, KXModelComponent, "Damage")
};
