/*
 * Implements vector operations that write their result through fill and return out, so calls can
 * be nested. Pointers are checked by asserts only, so callers must pass valid ones in release
 * builds too.
 */
#include "engine/math/Vec3.h"

#include <cassert>
#include <cmath>

#include "engine/math/Mat4.h"
#include "engine/math/MatrixMath.h"

namespace sg {

Vec3* Vec3::fill(Vec3* out, float x, float y, float z) {
    assert(out);
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

Vec3* Vec3::assign(Vec3* out, const Vec3* v) {
    assert(out && v);
    if (out != v) {
        *out = *v;
    }
    return out;
}

float Vec3::length(const Vec3* v) {
    assert(v);
    return std::sqrt(square(v->x) + square(v->y) + square(v->z));
}

Vec3* Vec3::normalize(Vec3* out, const Vec3* v) {
    assert(out && v);
    const float len = length(v);
    assert(len != 0.0f && "normalising a zero vector");
    if (len == 0.0f) {
        return fill(out, 0.0f, 0.0f, 0.0f);
    }
    // Example: (3, 0, 4) has length 5, so inv is 0.2 and the result is about (0.6, 0, 0.8).
    const float inv = 1.0f / len;
    return fill(out, v->x * inv, v->y * inv, v->z * inv);
}

Vec3* Vec3::cross(Vec3* out, const Vec3* a, const Vec3* b) {
    assert(out && a && b);
    // All three components are computed as arguments before fill stores any, which is why out may
    // alias an input.
    return fill(out, a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
}

Vec3* Vec3::subtract(Vec3* out, const Vec3* a, const Vec3* b) {
    assert(out && a && b);
    return fill(out, a->x - b->x, a->y - b->y, a->z - b->z);
}

Vec3* Vec3::transformCoord(Vec3* out, const Vec3* v, const Mat4* m) {
    assert(out && v && m);
    const float* e = m->mat;
    const float x = v->x * e[0] + v->y * e[4] + v->z * e[8] + e[12];
    const float y = v->x * e[1] + v->y * e[5] + v->z * e[9] + e[13];
    const float z = v->x * e[2] + v->y * e[6] + v->z * e[10] + e[14];
    // With a last row of (0, 0, 0, 1) w is 1 and the division changes nothing; a projection makes
    // w vary with the position.
    const float w = v->x * e[3] + v->y * e[7] + v->z * e[11] + e[15];
    return fill(out, x / w, y / w, z / w);
}

} // namespace sg
