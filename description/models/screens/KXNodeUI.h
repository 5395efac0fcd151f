#pragma once

#include <string>

#include "description/models/KXModelFamily.h"
#include "description/models/screens/KXNode.h"

// Interface node of the screen graph; its screen is its first interface-screen child.
class KXNodeUI : public KXNode {
    KX_MODEL_FAMILY(KXNodeUI, KXNode, "")

public:
    // An empty name becomes "New UI N", N the first number no interface node in the store has.
    explicit KXNodeUI(const std::string& name);
    KXNodeUI(const KXNodeUI& source);
};
