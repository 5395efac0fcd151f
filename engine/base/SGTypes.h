#pragma once

#include <cstdint>

namespace sg {

// Colour of three bytes, 0-255.
struct sgColor3B {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

// Colour of four bytes with alpha, 0-255.
struct sgColor4B {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

// Colour of four 32-bit floats, 0-1 by convention (not clamped).
struct sgColor4F {
    float r;
    float g;
    float b;
    float a;
};

// Blend factors of a drawing: source and destination, GL enum values.
struct sgBlendFunc {
    unsigned int src;
    unsigned int dst;
};

} // namespace sg
