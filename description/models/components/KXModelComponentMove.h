/*
 * Declares the "Advanced Move" leaf, which adds nothing to KXBaseModelComponentMove beyond what
 * the leaf macro supplies.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/components/KXBaseModelComponentMove.h"

// Advanced-move component.
class KXModelComponentMove : public KXBaseModelComponentMove {
    KX_MODEL_LEAF(KXModelComponentMove, KXBaseModelComponentMove, KXModelComponent, "Advanced Move")
};
