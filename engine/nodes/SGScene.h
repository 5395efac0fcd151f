#pragma once

#include "engine/nodes/SGNode.h"

namespace sg {

// Root node run by the director: window-sized, positioned by its origin, anchor at the centre.
class SGScene : public SGNode {
public:
    SGScene() = default;

    // New autoreleased scene, initialised; null when initialisation fails.
    static SGScene* create();

    // Content size = the director's window size; false without a director.
    bool init() override;
};

} // namespace sg
