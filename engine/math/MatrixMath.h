#pragma once

namespace sg {

// x * x.
inline float square(float x) {
    return x * x;
}

// Degrees to radians with the engine's fixed factor 0.017453 (not pi / 180): 180 gives 3.14154.
inline float degreesToRadians(float degrees) {
    return degrees * 0.017453f;
}

} // namespace sg
