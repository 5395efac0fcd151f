#pragma once

#include "engine/math/SGPoint.h"

namespace sg {

// 2D affine transform: (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty).
struct SGAffineTransform {
    float a;
    float b;
    float c;
    float d;
    float tx;
    float ty;
};

// (1, 0, 0, 1, 0, 0).
extern const SGAffineTransform SGAffineTransformIdentity;

SGAffineTransform affineTransformMake(float a, float b, float c, float d, float tx, float ty);
SGAffineTransform affineTransformMakeIdentity();
// Computed in doubles, stored as floats.
SGPoint pointApplyAffineTransform(const SGPoint& point, const SGAffineTransform& t);
SGAffineTransform affineTransformTranslate(const SGAffineTransform& t, float dx, float dy);
// t1 then t2.
SGAffineTransform affineTransformConcat(const SGAffineTransform& t1, const SGAffineTransform& t2);
// A singular transform gives non-finite values.
SGAffineTransform affineTransformInvert(const SGAffineTransform& t);

} // namespace sg
