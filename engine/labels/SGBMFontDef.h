#pragma once

#include <cstdint>

#include "engine/math/SGRect.h"

namespace sg {

// One glyph of a bitmap font: its rectangle in the page image and its placement, all in pixels.
struct SGBMFontDef {
    std::uint32_t charID = 0;
    SGRect rect;
    std::int16_t xOffset = 0;
    std::int16_t yOffset = 0;
    std::int16_t xAdvance = 0;
};

} // namespace sg
