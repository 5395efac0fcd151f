#pragma once

#include <cmath>
#include <cstdint>

// An opacity of 0 to 1 (clamped; NaN counts as 0) as the byte 0 to 255, truncated.
inline std::uint8_t kxpOpacityByte(float opacity)
{
    if (!(opacity > 0.0f)) {
        return 0;
    }
    if (opacity >= 1.0f) {
        return 255;
    }
    return static_cast<std::uint8_t>(opacity * 255.0f);
}
