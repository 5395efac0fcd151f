#pragma once

namespace sg {

struct Vec3;

// 4 x 4 float matrix in column-major order (elements 12, 13, 14 hold the translation), as GL expects.
// Element (row r, column c) is mat[r + 4 * c]. Every operation writes into out and returns it.
struct Mat4 {
    float mat[16];

    static Mat4* identity(Mat4* out);
    // Copy of 16 floats; out and m may overlap.
    static Mat4* assign(Mat4* out, const Mat4* m);
    // out = a x b; out may be a or b.
    static Mat4* multiply(Mat4* out, const Mat4* a, const Mat4* b);
    // Identity with x, y, z in elements 12, 13, 14.
    static Mat4* translation(Mat4* out, float x, float y, float z);
    // Rotation by radians about the normalised axis (Rodrigues); last row and column (0, 0, 0, 1).
    static Mat4* rotationAxisAngle(Mat4* out, const Vec3* axis, float radians);
    // Perspective projection with f = cot(fovY / 2), fovY in degrees. Null, out untouched, when aspect
    // is 0, zFar equals zNear or sin(fovY / 2) is 0.
    static Mat4* perspective(Mat4* out, float fovY, float aspect, float zNear, float zFar);
    // Orthographic projection. Equal or non-finite bounds on an axis are a caller error: debug builds
    // assert, others write the identity and return null.
    static Mat4* orthographic(Mat4* out, float left, float right, float bottom, float top, float nearVal,
                              float farVal);
    // Rows s, u, -f times translation(-eye): f = normalise(centre - eye), s = normalise(f x normalise(up)),
    // u = s x f.
    static Mat4* lookAt(Mat4* out, const Vec3* eye, const Vec3* centre, const Vec3* up);
    // Gauss-Jordan with full pivoting; null, out untouched, when m is singular. out may be m.
    static Mat4* inverse(Mat4* out, const Mat4* m);
};

} // namespace sg
