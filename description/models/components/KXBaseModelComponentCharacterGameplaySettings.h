#pragma once

#include <string>

#include "description/models/components/KXModelComponent.h"

// Attributes of the handling values of a playable character.
class KXBaseModelComponentCharacterGameplaySettings : public KXModelComponent {
    KX_MODEL_BASE(KXBaseModelComponentCharacterGameplaySettings, KXModelComponent)
};
