#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/screens/KXNode.h"

// World node of the screen graph; its screen is its first world child.
class KXNodeScene : public KXNode {
    KX_MODEL_FAMILY(KXNodeScene, KXNode, "")

public:
    // An empty name becomes "New World N", N the first number no world node in the store has.
    explicit KXNodeScene(const std::string& name);
    KXNodeScene(const KXNodeScene& source);
};
