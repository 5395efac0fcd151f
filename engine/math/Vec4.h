#pragma once

namespace sg {

struct Mat4;

// Four-component float vector. Every operation writes into out and returns it.
struct Vec4 {
    float x;
    float y;
    float z;
    float w;

    static Vec4* fill(Vec4* out, float x, float y, float z, float w);
    // m x v in column-major convention; out may be v.
    static Vec4* transform(Vec4* out, const Vec4* v, const Mat4* m);
};

} // namespace sg
