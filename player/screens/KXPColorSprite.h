#pragma once

#include <cstdint>

#include "engine/math/SGSize.h"

namespace sg {
class SGSprite;
}

// An autoreleased sprite of one colour stretched over the size: its texture is one RGB5A1 pixel
// packed from the colour bytes (5 bits per colour, alpha set from 128). Used for invisible hit areas,
// flash overlays and plain fills. Needs a current GL context.
sg::SGSprite* createColorSprite(const sg::SGSize& size, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
