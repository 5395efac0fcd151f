#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXBaseModelLinker.h"

// Linker model: a motor joint between two placed objects.
class KXModelLinker : public KXBaseModelLinker {
    KX_MODEL_LEAF(KXModelLinker, KXBaseModelLinker, KXModel, "")
};
