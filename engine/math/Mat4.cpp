/*
 * Builds the transform, projection and camera matrices and multiplies and inverts them. Vectors
 * are columns on the right, so in a x b it is b that acts on a point first. Products and inverses
 * are worked out in a local matrix and then copied to out, which lets an input double as the
 * output. The projections and the inverse report failure with a null return, so check it before
 * using out.
 */
#include "engine/math/Mat4.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/math/MatrixMath.h"
#include "engine/math/Vec3.h"

namespace sg {

namespace {

inline float& at(Mat4* m, int row, int col) {
    return m->mat[row + 4 * col];
}

inline float at(const Mat4* m, int row, int col) {
    return m->mat[row + 4 * col];
}

// Both bounds finite and apart, so that the axis' scale is finite and not zero.
bool spansRange(float low, float high) {
    // Bounds so close that 2 / (high - low) overflows are refused like equal ones. Reversed bounds
    // pass and give a negative scale, which mirrors the axis.
    return std::isfinite(low) && std::isfinite(high) && std::isfinite(2.0f / (high - low)) && low != high;
}

} // namespace

Mat4* Mat4::identity(Mat4* out) {
    assert(out);
    std::memset(out->mat, 0, sizeof(out->mat));
    out->mat[0] = out->mat[5] = out->mat[10] = out->mat[15] = 1.0f;
    return out;
}

Mat4* Mat4::assign(Mat4* out, const Mat4* m) {
    assert(out && m);
    std::memmove(out->mat, m->mat, sizeof(out->mat));
    return out;
}

Mat4* Mat4::multiply(Mat4* out, const Mat4* a, const Mat4* b) {
    assert(out && a && b);
    // The sums go to a local matrix because out may be a or b, whose elements later sums still
    // read.
    Mat4 result;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            at(&result, row, col) = at(a, row, 0) * at(b, 0, col) + at(a, row, 1) * at(b, 1, col) +
                                    at(a, row, 2) * at(b, 2, col) + at(a, row, 3) * at(b, 3, col);
        }
    }
    *out = result;
    return out;
}

Mat4* Mat4::translation(Mat4* out, float x, float y, float z) {
    identity(out);
    out->mat[12] = x;
    out->mat[13] = y;
    out->mat[14] = z;
    return out;
}

Mat4* Mat4::rotationAxisAngle(Mat4* out, const Vec3* axis, float radians) {
    assert(out && axis);
    Vec3 n;
    Vec3::normalize(&n, axis);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float t = 1.0f - c;

    identity(out);
    // For axis (0, 0, 1) and a quarter turn, c is 0 and s is 1: element (1, 0) becomes 1 and (0,
    // 1) becomes -1, so the x axis turns onto y.
    at(out, 0, 0) = c + n.x * n.x * t;
    at(out, 1, 0) = n.y * n.x * t + n.z * s;
    at(out, 2, 0) = n.z * n.x * t - n.y * s;
    at(out, 0, 1) = n.x * n.y * t - n.z * s;
    at(out, 1, 1) = c + n.y * n.y * t;
    at(out, 2, 1) = n.z * n.y * t + n.x * s;
    at(out, 0, 2) = n.x * n.z * t + n.y * s;
    at(out, 1, 2) = n.y * n.z * t - n.x * s;
    at(out, 2, 2) = c + n.z * n.z * t;
    return out;
}

Mat4* Mat4::perspective(Mat4* out, float fovY, float aspect, float zNear, float zFar) {
    assert(out);
    const float half = degreesToRadians(fovY / 2.0f);
    const float deltaZ = zFar - zNear;
    const float s = std::sin(half);
    if (deltaZ == 0.0f || s == 0.0f || aspect == 0.0f) {
        return nullptr;
    }
    const float f = std::cos(half) / s;
    std::memset(out->mat, 0, sizeof(out->mat));
    out->mat[0] = f / aspect;
    out->mat[5] = f;
    // With zNear 1 and zFar 3, elements 10 and 14 are -2 and -3. Element 11 makes w = -z, so z =
    // -1 gives depth (2 - 3) / 1 = -1 and z = -3 gives (6 - 3) / 3 = 1.
    out->mat[10] = -(zFar + zNear) / deltaZ;
    out->mat[11] = -1.0f;
    out->mat[14] = -2.0f * zNear * zFar / deltaZ;
    return out;
}

Mat4* Mat4::orthographic(Mat4* out, float left, float right, float bottom, float top, float nearVal,
                         float farVal) {
    const bool spans = spansRange(left, right) && spansRange(bottom, top) && spansRange(nearVal, farVal);
    assert(spans && "degenerate orthographic volume");
    if (!spans) {
        identity(out);
        return nullptr;
    }
    // Each axis is mapped to -1..1: left 0 and right 480 give scale 2 / 480 and shift -1, so x =
    // 480 lands on 1.
    const float tx = -((right + left) / (right - left));
    const float ty = -((top + bottom) / (top - bottom));
    const float tz = -((farVal + nearVal) / (farVal - nearVal));
    identity(out);
    out->mat[0] = 2.0f / (right - left);
    out->mat[5] = 2.0f / (top - bottom);
    out->mat[10] = -2.0f / (farVal - nearVal);
    out->mat[12] = tx;
    out->mat[13] = ty;
    out->mat[14] = tz;
    return out;
}

Mat4* Mat4::lookAt(Mat4* out, const Vec3* eye, const Vec3* centre, const Vec3* up) {
    assert(out && eye && centre && up);
    Vec3 f;
    Vec3::subtract(&f, centre, eye);
    Vec3::normalize(&f, &f);
    Vec3 upN;
    Vec3::normalize(&upN, up);
    Vec3 s;
    Vec3::cross(&s, &f, &upN);
    Vec3::normalize(&s, &s);
    Vec3 u;
    // s and f are perpendicular unit vectors, so u needs no normalising. up may lean towards f but
    // must not be parallel to it, or s has no direction.
    Vec3::cross(&u, &s, &f);

    Mat4 rows;
    identity(&rows);
    at(&rows, 0, 0) = s.x;
    at(&rows, 0, 1) = s.y;
    at(&rows, 0, 2) = s.z;
    at(&rows, 1, 0) = u.x;
    at(&rows, 1, 1) = u.y;
    at(&rows, 1, 2) = u.z;
    at(&rows, 2, 0) = -f.x;
    at(&rows, 2, 1) = -f.y;
    at(&rows, 2, 2) = -f.z;

    Mat4 move;
    translation(&move, -eye->x, -eye->y, -eye->z);
    return multiply(out, &rows, &move);
}

Mat4* Mat4::inverse(Mat4* out, const Mat4* m) {
    assert(out && m);
    Mat4 a = *m;
    int columnOf[4] = {0, 0, 0, 0};
    int rowOf[4] = {0, 0, 0, 0};
    // One flag covers a row and a column, because the row swap below brings the pivot onto the
    // diagonal, where both have the same index.
    bool used[4] = {false, false, false, false};

    for (int i = 0; i < 4; ++i) {
        // Largest remaining element; ties go to the one found last.
        float big = 0.0f;
        int pivotRow = -1;
        int pivotCol = -1;
        for (int row = 0; row < 4; ++row) {
            if (used[row]) {
                continue;
            }
            for (int col = 0; col < 4; ++col) {
                if (!used[col] && std::fabs(at(&a, row, col)) >= big) {
                    big = std::fabs(at(&a, row, col));
                    pivotRow = row;
                    pivotCol = col;
                }
            }
        }
        // Reached when the remaining elements are all NaN, which fail the >= test. Zeros pass it
        // and are caught by the pivot test below.
        if (pivotCol < 0) {
            return nullptr;
        }
        used[pivotCol] = true;
        if (pivotRow != pivotCol) {
            for (int col = 0; col < 4; ++col) {
                std::swap(at(&a, pivotRow, col), at(&a, pivotCol, col));
            }
        }
        rowOf[i] = pivotRow;
        columnOf[i] = pivotCol;
        if (at(&a, pivotCol, pivotCol) == 0.0f) {
            return nullptr;
        }

        const float pivotInverse = 1.0f / at(&a, pivotCol, pivotCol);
        // The inverse grows in the same storage: the finished column is replaced by the identity's
        // column before the row operations. A pivot of 4 thus becomes 1 * 0.25, the start of its
        // inverse column.
        at(&a, pivotCol, pivotCol) = 1.0f;
        for (int col = 0; col < 4; ++col) {
            at(&a, pivotCol, col) *= pivotInverse;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == pivotCol) {
                continue;
            }
            const float factor = at(&a, row, pivotCol);
            at(&a, row, pivotCol) = 0.0f;
            for (int col = 0; col < 4; ++col) {
                at(&a, row, col) -= at(&a, pivotCol, col) * factor;
            }
        }
    }
    // Undo the column swaps in reverse order.
    for (int i = 3; i >= 0; --i) {
        // Swapping rows of the input swaps columns of its inverse, so columns are exchanged here.
        // Pivots found on the diagonal need no exchange.
        if (rowOf[i] != columnOf[i]) {
            for (int row = 0; row < 4; ++row) {
                std::swap(at(&a, row, rowOf[i]), at(&a, row, columnOf[i]));
            }
        }
    }
    *out = a;
    return out;
}

} // namespace sg
