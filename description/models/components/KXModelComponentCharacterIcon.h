#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXModelComponent.h"

// The icon that stands for a character asset.
class KXModelComponentCharacterIcon : public KXModelComponent {
    KX_MODEL_LEAF(KXModelComponentCharacterIcon, KXModelComponent, KXModelComponent, "Character Icon")
};
