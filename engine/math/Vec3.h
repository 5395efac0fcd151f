#pragma once

namespace sg {

struct Mat4;

// Three-component float vector. Every operation writes into out and returns it.
struct Vec3 {
    float x;
    float y;
    float z;

    static Vec3* fill(Vec3* out, float x, float y, float z);
    // Copy; no work when out and v are the same vector.
    static Vec3* assign(Vec3* out, const Vec3* v);
    static float length(const Vec3* v);
    // Each component times 1 / length; a zero vector gives the zero vector (asserts in debug builds).
    static Vec3* normalize(Vec3* out, const Vec3* v);
    // a x b; out may be a or b.
    static Vec3* cross(Vec3* out, const Vec3* a, const Vec3* b);
    // a - b.
    static Vec3* subtract(Vec3* out, const Vec3* a, const Vec3* b);
    // (x, y, z, 1) transformed by m, then x, y, z divided by the resulting w; out may be v.
    static Vec3* transformCoord(Vec3* out, const Vec3* v, const Mat4* m);
};

} // namespace sg
