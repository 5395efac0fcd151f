/*
 * Fills four-component vectors and multiplies them by a column-major matrix, without dividing by
 * w.
 */
#include "engine/math/Vec4.h"

#include <cassert>

#include "engine/math/Mat4.h"

namespace sg {

Vec4* Vec4::fill(Vec4* out, float x, float y, float z, float w) {
    assert(out);
    out->x = x;
    out->y = y;
    out->z = z;
    out->w = w;
    return out;
}

Vec4* Vec4::transform(Vec4* out, const Vec4* v, const Mat4* m) {
    assert(out && v && m);
    const float* e = m->mat;
    // The sums go into locals first, so out may be v. The input w scales the translation in
    // elements 12 to 14: with w = 0 it drops out.
    const float x = v->x * e[0] + v->y * e[4] + v->z * e[8] + v->w * e[12];
    const float y = v->x * e[1] + v->y * e[5] + v->z * e[9] + v->w * e[13];
    const float z = v->x * e[2] + v->y * e[6] + v->z * e[10] + v->w * e[14];
    const float w = v->x * e[3] + v->y * e[7] + v->z * e[11] + v->w * e[15];
    return fill(out, x, y, z, w);
}

} // namespace sg
