#pragma once

#include "engine/math/SGPoint.h"

// The last checkpoint a scene reached: where the character stood, the camera's offset from it, and
// the level section (id, -1 none) with the distance it was placed at.
struct KXPCheckpoint {
    sg::SGPoint position{0.0f, 0.0f};
    sg::SGPoint cameraOffset{0.0f, 0.0f};
    float placementDistance = 0.0f;
    int sectionId = -1;
};
