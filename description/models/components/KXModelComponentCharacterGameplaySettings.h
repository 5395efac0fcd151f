/*
 * Passes KXBaseModelComponentCharacterGameplaySettings and KXModelComponent to the leaf macro as
 * two separate arguments, the first being the C++ base; the class body adds nothing else.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXBaseModelComponentCharacterGameplaySettings.h"

// Handling values of a playable character.
class KXModelComponentCharacterGameplaySettings : public KXBaseModelComponentCharacterGameplaySettings {
    KX_MODEL_LEAF(KXModelComponentCharacterGameplaySettings, KXBaseModelComponentCharacterGameplaySettings,
                  KXModelComponent, "Character Gameplay Settings")
};
