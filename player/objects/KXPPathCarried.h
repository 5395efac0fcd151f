#pragma once

#include "engine/math/SGPoint.h"

class KXPObjectAsset;

// One object a path carries: the object (not retained; the path listens for its removal), the index
// of the next point to aim at, the point aimed at (world-layer coordinates) and the direction of
// travel (+1 forward, -1 backward).
struct KXPPathCarried {
    KXPObjectAsset* object = nullptr;
    int index = 0;
    sg::SGPoint target;
    int direction = 1;
};
