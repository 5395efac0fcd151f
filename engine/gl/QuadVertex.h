#pragma once

#include "engine/base/SGTypes.h"

namespace sg {

// One vertex of a textured quad: position, colour, texture coordinates; 24 bytes in this order.
// Texture coordinates run 0 to 1 across the texture's pixel size, v = 0 at the first pixel row.
struct QuadVertex {
    float x;
    float y;
    float z;
    sgColor4B color;
    float u;
    float v;
};

static_assert(sizeof(QuadVertex) == 24, "QuadVertex must be 24 bytes");

}  // namespace sg
