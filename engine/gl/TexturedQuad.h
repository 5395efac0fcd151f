#pragma once

#include "engine/gl/QuadVertex.h"

namespace sg {

// Four vertices in the order top left, bottom left, top right, bottom right (96 bytes).
struct TexturedQuad {
    QuadVertex tl;
    QuadVertex bl;
    QuadVertex tr;
    QuadVertex br;
};

static_assert(sizeof(TexturedQuad) == 96, "TexturedQuad must be 96 bytes");

}  // namespace sg
