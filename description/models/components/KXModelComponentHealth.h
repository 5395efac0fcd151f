#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

// Health and lives of a character.
class KXModelComponentHealth : public KXModelComponent {
    KX_MODEL_LEAF(KXModelComponentHealth, KXModelComponent, KXModelComponent, "Health")
};
