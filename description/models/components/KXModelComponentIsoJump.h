/*
 * Declares the "Ghost Jump" leaf, which adds nothing to KXBaseModelComponentIsoJump beyond what
 * the leaf macro supplies.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXBaseModelComponentIsoJump.h"

// Ghost-jump component.
class KXModelComponentIsoJump : public KXBaseModelComponentIsoJump {
    KX_MODEL_LEAF(KXModelComponentIsoJump, KXBaseModelComponentIsoJump, KXModelComponent, "Ghost Jump")
};
