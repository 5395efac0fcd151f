/*
 * Puts a separate class between KXBaseNode and the world and interface nodes.
 */
#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/screens/KXBaseNode.h"

// Screen-graph node; not registered.
class KXNode : public KXBaseNode {
    KX_MODEL_LEAF(KXNode, KXBaseNode, KXModel, "")
};
