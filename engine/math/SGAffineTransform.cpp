/*
 * Builds, combines and inverts 2D affine transforms as plain values: each function reads its
 * arguments and returns a new transform or point, with no shared state.
 */
#include "engine/math/SGAffineTransform.h"

namespace sg {

const SGAffineTransform SGAffineTransformIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

SGAffineTransform affineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return SGAffineTransform{a, b, c, d, tx, ty};
}

SGAffineTransform affineTransformMakeIdentity() {
    return affineTransformMake(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

SGPoint pointApplyAffineTransform(const SGPoint& point, const SGAffineTransform& t) {
    double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return SGPoint(static_cast<float>(x), static_cast<float>(y));
}

// The offset goes through the linear part of t first, so it acts before t: a transform that scales
// by 2, moved by dx = 3, gains 6 in tx.
SGAffineTransform affineTransformTranslate(const SGAffineTransform& t, float dx, float dy) {
    return affineTransformMake(t.a, t.b, t.c, t.d, t.tx + t.a * dx + t.c * dy, t.ty + t.b * dx + t.d * dy);
}

SGAffineTransform affineTransformConcat(const SGAffineTransform& t1, const SGAffineTransform& t2) {
    return affineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
                               t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
                               t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

// Divides by the determinant, then undoes the translation: scale 2 with tx = 10 gives k = 0.25, a
// = 0.5 and tx = -5, which takes 30 back to 10.
SGAffineTransform affineTransformInvert(const SGAffineTransform& t) {
    float k = 1.0f / (t.a * t.d - t.b * t.c);
    return affineTransformMake(k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx),
                               k * (t.b * t.tx - t.a * t.ty));
}

} // namespace sg
