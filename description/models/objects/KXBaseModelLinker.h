#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/store/KXModel.h"

// Attributes of a linker: the joint between two placed objects of a level section.
class KXBaseModelLinker : public KXModel {
    KX_MODEL_BASE(KXBaseModelLinker, KXModel)
};
