/*
 * Pins down the float matrix and vector maths by comparing results with figures worked out by
 * hand. Matrices are stored column by column and multiply column vectors, so the right-hand factor
 * of a product acts first; several calls are repeated with the output aliasing an input. Bad input
 * is treated in two ways: perspective and inverse return null and leave the output alone, while
 * orthographic and normalize stop a debug build and write a fallback in a release build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/Mat4.h"
#include "engine/math/MatrixMath.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

using namespace sg;

namespace {

// Builds a matrix from its four rows (element (r, c) lands in mat[r + 4 * c]).
Mat4 fromRows(std::initializer_list<float> rowMajor) {
    Mat4 m;
    int i = 0;
    for (float v : rowMajor) {
        // Dividing the running index by 4 gives the row and the remainder gives the column: the
        // fourth value listed has i = 3 and goes to mat[12], where a translation keeps its x.
        // Sixteen values are expected and nothing here checks the count.
        m.mat[(i / 4) + 4 * (i % 4)] = v;
        ++i;
    }
    return m;
}

// The tolerance is absolute and applies per element; passing 0 demands exact equality, which the
// tests use to prove that a matrix was copied or left untouched.
void expectMatNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.mat[i], expected.mat[i], tolerance) << "element " << i;
    }
}

void expectVecNear(const Vec3& v, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

Mat4 filled(float value) {
    Mat4 m;
    for (float& e : m.mat) {
        e = value;
    }
    return m;
}

} // namespace

TEST(MatrixMath, DegreesUseTheFixedFactorAndSquare) {
    EXPECT_FLOAT_EQ(degreesToRadians(180.0f), 180.0f * 0.017453f);
    EXPECT_NEAR(degreesToRadians(180.0f), 3.14154f, 1e-5f);
    // 180 * 0.017453 is 3.14154, about 5.3e-5 short of pi, so this line fails if the rounded
    // factor is ever replaced by an exact one.
    EXPECT_GT(std::fabs(degreesToRadians(180.0f) - 3.14159265f), 4e-5f);
    EXPECT_FLOAT_EQ(square(-3.0f), 9.0f);
}

TEST(Mat4, IdentityTranslationAndLayout) {
    Mat4 m;
    Mat4::translation(&m, 1.0f, 2.0f, 3.0f);
    expectMatNear(m, fromRows({1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}));
    EXPECT_EQ(m.mat[12], 1.0f);
    EXPECT_EQ(m.mat[13], 2.0f);
    EXPECT_EQ(m.mat[14], 3.0f);
    Mat4 copy = filled(7.0f);
    EXPECT_EQ(Mat4::assign(&copy, &m), &copy);
    expectMatNear(copy, m, 0.0f);
}

TEST(Mat4, MultiplyIsColumnMajorAndAllowsAliasing) {
    // The first element of the product is 1*2 + 2*0 + 3*1 + 4*0 = 5; with the factors swapped it
    // would be 2*1 + 1*13 = 15, so the figures also fix the operand order.
    const Mat4 a = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Mat4 b = fromRows({2, 0, 0, 1, 0, 3, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1});
    // Row-by-column product worked out by hand.
    const Mat4 expected = fromRows({5, 6, 3, 5, 17, 18, 7, 13, 29, 30, 11, 21, 41, 42, 15, 29});
    Mat4 out;
    EXPECT_EQ(Mat4::multiply(&out, &a, &b), &out);
    expectMatNear(out, expected);

    // The output is the left factor here and the right one below, so multiply has to finish
    // reading both inputs before its writes can disturb them.
    Mat4 left = a;
    Mat4::multiply(&left, &left, &b);
    expectMatNear(left, expected);
    Mat4 right = b;
    Mat4::multiply(&right, &a, &right);
    expectMatNear(right, expected);
}

TEST(Mat4, RotationFollowsTheRightHandRuleAboutANormalisedAxis) {
    // The axis has length 5, so the plain quarter turn expected below requires it to be normalised
    // first.
    const Vec3 axis = {0.0f, 0.0f, 5.0f};
    Mat4 r;
    Mat4::rotationAxisAngle(&r, &axis, 1.5707963f);
    expectMatNear(r, fromRows({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    const Vec3 diagonal = {1.0f, 1.0f, 1.0f};
    Mat4::rotationAxisAngle(&r, &diagonal, 2.0943951f); // 120 degrees cycles the axes
    Vec3 v = {1.0f, 0.0f, 0.0f};
    Vec3::transformCoord(&v, &v, &r);
    expectVecNear(v, 0.0f, 1.0f, 0.0f);
}

TEST(Mat4, TranslateThenRotateAppliesTheRotationFirst) {
    Mat4 t;
    Mat4 r;
    const Vec3 z = {0.0f, 0.0f, 1.0f};
    Mat4::translation(&t, 10.0f, 0.0f, 0.0f);
    Mat4::rotationAxisAngle(&r, &z, 1.5707963f);
    Mat4 tr;
    // The point (1, 0, 0) turns to (0, 1, 0) and then moves to (10, 1, 0); with the factors
    // swapped it would end at (0, 11, 0).
    Mat4::multiply(&tr, &t, &r);
    Vec3 p = {1.0f, 0.0f, 0.0f};
    Vec3::transformCoord(&p, &p, &tr);
    expectVecNear(p, 10.0f, 1.0f, 0.0f);
}

TEST(Mat4, PerspectiveFigures) {
    Mat4 p;
    ASSERT_EQ(Mat4::perspective(&p, 60.0f, 2.0f, 0.1f, 100.0f), &p);
    const float f = 1.0f / std::tan(30.0f * 0.017453f);
    Mat4 expected = filled(0.0f);
    expected.mat[0] = f / 2.0f;
    expected.mat[5] = f;
    expected.mat[10] = -(100.0f + 0.1f) / (100.0f - 0.1f);
    expected.mat[11] = -1.0f;
    expected.mat[14] = -2.0f * 0.1f * 100.0f / (100.0f - 0.1f);
    expectMatNear(p, expected);
    // The rounded degree factor moves this about 3.5e-5 away from the square root of 3, hence the
    // wider tolerance.
    EXPECT_NEAR(p.mat[5], 1.7320508f, 1e-4f);
}

TEST(Mat4, PerspectiveRejectsDegenerateInputsAndKeepsTheOutput) {
    struct Case {
        float fovY, aspect, zNear, zFar;
    };
    // Each case makes one divisor of the projection zero: the aspect, the depth range zFar -
    // zNear, or the tangent of half the angle.
    for (const Case& c : {Case{60, 0, 0.1f, 100}, Case{60, 1.5f, 5, 5}, Case{0, 1.5f, 0.1f, 100}}) {
        Mat4 out = filled(7.0f);
        EXPECT_EQ(Mat4::perspective(&out, c.fovY, c.aspect, c.zNear, c.zFar), nullptr);
        expectMatNear(out, filled(7.0f), 0.0f);
    }
}

TEST(Mat4, OrthographicFigures) {
    Mat4 o = filled(7.0f);
    Mat4::orthographic(&o, 0.0f, 1136.0f, 0.0f, 640.0f, -1024.0f, 1024.0f);
    expectMatNear(o, fromRows({2.0f / 1136, 0, 0, -1, 0, 2.0f / 640, 0, -1, 0, 0, -2.0f / 2048, 0, 0, 0, 0, 1}));

    Mat4::orthographic(&o, -2.0f, 6.0f, 1.0f, 3.0f, 1.0f, 5.0f);
    // A point on the right, top and far limits must land on (1, 1, 1). In x that is 2*6/8 - 4/8 =
    // 1; in z, where the far distance 5 lies at -5, it is 10/4 - 6/4 = 1.
    Vec3 corner = {6.0f, 3.0f, -5.0f};
    Vec3::transformCoord(&corner, &corner, &o);
    expectVecNear(corner, 1.0f, 1.0f, 1.0f);
}

TEST(Mat4, AnEmptyOrNonFiniteOrthographicVolumeIsACallerError) {
    struct Case {
        const char* name;
        float left, right, bottom, top, nearVal, farVal;
    };
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"no width", 0, 0, 0, 640, -1024, 1024},
        {"no height", 0, 1136, 0, 0, -1024, 1024},
        {"no depth", 0, 1136, 0, 640, 1, 1},
        {"a width of NaN", 0, nan, 0, 640, -1024, 1024},
        {"an infinite height", 0, 1136, 0, inf, -1024, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mat4 out = filled(7.0f);
        // In a debug build the call runs in a child process that must die with this message, so
        // out stays as it was here; with NDEBUG the call runs in place and has to return null.
        EXPECT_DEBUG_DEATH(
            EXPECT_EQ(Mat4::orthographic(&out, c.left, c.right, c.bottom, c.top, c.nearVal, c.farVal), nullptr),
            "degenerate orthographic volume");
#ifdef NDEBUG
        // Unlike a rejected perspective, a rejected volume does overwrite the output: the identity
        // replaces the sevens.
        Mat4 identity;
        expectMatNear(out, *Mat4::identity(&identity), 0.0f);
#endif
    }
    Mat4 o;
    EXPECT_EQ(Mat4::orthographic(&o, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f), &o);
}

TEST(Mat4, LookAtPutsTheCentreStraightAheadOnNegativeZ) {
    const Vec3 eye = {10.0f, 0.0f, 0.0f};
    const Vec3 centre = {0.0f, 0.0f, 0.0f};
    const Vec3 up = {0.0f, 3.0f, 0.0f};
    Mat4 view;
    // Looking along -x makes the view's right axis (0, 0, -1) and its backward axis (1, 0, 0), the
    // first and third rows. The up vector of length 3 still has to give a unit second row.
    Mat4::lookAt(&view, &eye, &centre, &up);
    expectMatNear(view, fromRows({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -10, 0, 0, 0, 1}));

    Vec3 p = centre;
    Vec3::transformCoord(&p, &p, &view);
    expectVecNear(p, 0.0f, 0.0f, -10.0f);
    p = eye;
    Vec3::transformCoord(&p, &p, &view);
    expectVecNear(p, 0.0f, 0.0f, 0.0f);
}

TEST(Mat4, InverseOfThePivotingExample) {
    const Mat4 m = fromRows({0.5f, 0.5f, 0, 0, 0.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Mat4 out;
    ASSERT_EQ(Mat4::inverse(&out, &m), &out);
    expectMatNear(out, fromRows({0, 2, 0, 0, 2, -2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(Mat4, InverseUndoesAGeneralTransformInPlace) {
    Mat4 m;
    Mat4::perspective(&m, 60.0f, 1.775f, 10.0f, 1200.0f);
    const Vec3 eye = {568.0f, 320.0f, 554.0f};
    const Vec3 centre = {568.0f, 320.0f, 0.0f};
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    Mat4 view;
    Mat4::lookAt(&view, &eye, &centre, &up);
    Mat4::multiply(&m, &m, &view);

    Mat4 inv = m;
    ASSERT_EQ(Mat4::inverse(&inv, &inv), &inv);
    Mat4 product;
    Mat4::multiply(&product, &m, &inv);
    Mat4 identity;
    Mat4::identity(&identity);
    expectMatNear(product, identity, 1e-4f);

    // Round trip of a design point through the projection, as the touch conversion does.
    Vec3 p = {100.0f, 200.0f, 0.0f};
    Vec3::transformCoord(&p, &p, &m);
    Vec3::transformCoord(&p, &p, &inv);
    expectVecNear(p, 100.0f, 200.0f, 0.0f, 1e-2f);
}

TEST(Mat4, SingularInverseReturnsNullAndKeepsTheOutput) {
    const Mat4 zeroRow = fromRows({1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16});
    const Mat4 dependent = fromRows({1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    for (const Mat4& m : {zeroRow, dependent, filled(0.0f)}) {
        Mat4 out = filled(7.0f);
        EXPECT_EQ(Mat4::inverse(&out, &m), nullptr);
        expectMatNear(out, filled(7.0f), 0.0f);
    }
}

TEST(Vec3, BasicOperations) {
    Vec3 a;
    Vec3 b;
    Vec3::fill(&a, 3.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(Vec3::length(&a), 5.0f);
    Vec3 n;
    Vec3::normalize(&n, &a);
    expectVecNear(n, 0.6f, 0.0f, 0.8f, 1e-6f);

    Vec3::fill(&a, 1.0f, 0.0f, 0.0f);
    Vec3::fill(&b, 0.0f, 1.0f, 0.0f);
    Vec3 c;
    Vec3::cross(&c, &a, &b);
    expectVecNear(c, 0.0f, 0.0f, 1.0f, 0.0f);
    // Storing x before z is worked out would lose a.x: z is 1*1 - 0*0 = 1, and would come out as
    // 0.
    Vec3::cross(&a, &a, &b); // aliased output
    expectVecNear(a, 0.0f, 0.0f, 1.0f, 0.0f);
    Vec3::subtract(&c, &c, &b);
    expectVecNear(c, 0.0f, -1.0f, 1.0f, 0.0f);
    EXPECT_EQ(Vec3::assign(&c, &c), &c);
    Vec3::assign(&b, &c);
    expectVecNear(b, 0.0f, -1.0f, 1.0f, 0.0f);
}

TEST(Vec3, TransformCoordDividesByW) {
    Mat4 m;
    Mat4::identity(&m);
    m.mat[3] = 1.0f; // w = x + 1
    m.mat[12] = 2.0f;
    Vec3 v = {1.0f, 4.0f, 6.0f};
    Vec3::transformCoord(&v, &v, &m);
    expectVecNear(v, 1.5f, 2.0f, 3.0f, 1e-6f);
}

TEST(Vec3, NormalisingZeroIsACallerError) {
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    Vec3 out = {1.0f, 1.0f, 1.0f};
    EXPECT_DEBUG_DEATH(Vec3::normalize(&out, &zero), "zero vector");
#ifdef NDEBUG
    expectVecNear(out, 0.0f, 0.0f, 0.0f, 0.0f);
#endif
}

TEST(Vec4, TransformIsMatrixTimesVector) {
    Mat4 t;
    Mat4::translation(&t, 1.0f, 2.0f, 3.0f);
    // With the x scale of 2 the point gives 2*1 + 1 = 3 in x, while the direction below has w = 0,
    // takes no translation and gives 2.
    t.mat[0] = 2.0f;
    Vec4 point;
    Vec4::fill(&point, 1.0f, 1.0f, 1.0f, 1.0f);
    Vec4 out;
    Vec4::transform(&out, &point, &t);
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    EXPECT_FLOAT_EQ(out.y, 3.0f);
    EXPECT_FLOAT_EQ(out.z, 4.0f);
    EXPECT_FLOAT_EQ(out.w, 1.0f);
    Vec4 direction;
    Vec4::fill(&direction, 1.0f, 1.0f, 1.0f, 0.0f);
    Vec4::transform(&direction, &direction, &t);
    EXPECT_FLOAT_EQ(direction.x, 2.0f);
    EXPECT_FLOAT_EQ(direction.y, 1.0f);
    EXPECT_FLOAT_EQ(direction.z, 1.0f);
    EXPECT_FLOAT_EQ(direction.w, 0.0f);
}
