#pragma once

#include <cstdint>

namespace kx {

// One touch as the platform reports it: an id that stays the same from its beginning to its end
// and a position in pixels from the view's top left.
struct PlatformTouch {
    std::int32_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
};

} // namespace kx
