#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/store/KXModel.h"

// Attributes of a screen-graph node.
class KXBaseNode : public KXModel {
    KX_MODEL_BASE(KXBaseNode, KXModel)
};
