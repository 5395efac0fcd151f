#pragma once

#include <functional>

#include "engine/math/SGPoint.h"

// The margins of the camera rectangle in which runtime objects count as in view: the back and sides
// deletion thresholds of the current gameplay values and the visible-origin offset, unless a source
// is installed in their place. Main thread only.
struct KXPViewMargins {
    float back = 0.0f;
    float sides = 0.0f;
    sg::SGPoint originOffset;

    // The installed source's margins, or those of the gameplay values.
    static KXPViewMargins current();
    // Replaces the source; an empty function goes back to the fallback.
    static void setSource(std::function<KXPViewMargins()> source);
};
