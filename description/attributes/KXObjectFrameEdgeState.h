#pragma once

#include <cstdint>

// Behaviour of one side of the object frame (sides tested top, right, bottom, left).
enum class KXObjectFrameEdgeState : std::int32_t {
    Open = 0,     // the camera follows past that side
    Blocking = 1, // the camera stops there and controlled characters are moved back by the excess
    Deadly = 2,   // every controlled character is set to the dying state
};
