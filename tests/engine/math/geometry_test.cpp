/*
 * Checks the point, size and rectangle value types, their string parsers and the plane geometry
 * helpers against small hand-made figures. Many cases sit on a boundary: an exact epsilon,
 * touching edges, swapped bounds, parallel lines, malformed text. A parser given bad text answers
 * with the zero value, so callers can't tell it from a parsed zero.
 */
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/SGAffineTransform.h"
#include "engine/math/SGGeometry.h"

using namespace sg;

TEST(GeometryValues, EqualityUsesFloatEpsilon) {
    EXPECT_TRUE(SGPoint(1, 2).equals(SGPoint(1 + FLT_EPSILON / 2, 2)));
    // The bound is strict: a difference of exactly FLT_EPSILON counts as unequal, whereas
    // fuzzyEquals below accepts a difference equal to its tolerance.
    EXPECT_FALSE(SGPoint(0, 0).equals(SGPoint(FLT_EPSILON, 0)));
    EXPECT_TRUE(SGSize(3, 4).equals(SGSize(SGPoint(3, 4))));
    EXPECT_TRUE(SGPoint(SGSize(5, 6)).equals(SGPoint(5, 6)));
    EXPECT_FALSE(SGRect(0, 0, 1, 1).equals(SGRect(0, 0, 1, 1.001f)));
    EXPECT_TRUE(SGPoint(1, 1).fuzzyEquals(SGPoint(1.5f, 0.5f), 0.5f));
    EXPECT_FALSE(SGPoint(1, 1).fuzzyEquals(SGPoint(1.5f, 0.4f), 0.5f));
}

TEST(GeometryValues, PointArithmetic) {
    SGPoint p = (SGPoint(1, 2) + SGPoint(3, 4) - SGPoint(1, 1)) * 2.0f / 4.0f;
    EXPECT_TRUE(p.equals(SGPoint(1.5f, 2.5f)));
    SGSize s = SGSize(2, 3) * 2.0f;
    EXPECT_TRUE(s.equals(SGSize(4, 6)));
    // The offset from the pivot is (1, 0); a quarter turn makes it (0, 1), which gives (1, 2) once
    // the pivot is added back.
    SGPoint r = SGPoint(2, 1).rotateByAngle(SGPoint(1, 1), static_cast<float>(M_PI / 2));
    EXPECT_NEAR(r.x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.y, 2.0f, 1e-6f);
}

TEST(GeometryValues, GetAngleIsSignedAndExactlyZeroForParallel) {
    EXPECT_FLOAT_EQ(SGPoint(1, 0).getAngle(SGPoint(0, 1)), static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(SGPoint(1, 0).getAngle(SGPoint(0, -1)), static_cast<float>(-M_PI / 2));
    EXPECT_EQ(SGPoint(1, 0).getAngle(SGPoint(2, 0)), 0.0f);
    // A zero vector reads as (1, 0).
    EXPECT_FLOAT_EQ(SGPoint(0, 0).getAngle(SGPoint(0, 3)), static_cast<float>(M_PI / 2));
}

TEST(GeometryValues, RectTests) {
    SGRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.containsPoint(SGPoint(10, 10)));
    EXPECT_TRUE(r.containsPoint(SGPoint(0, 0)));
    EXPECT_FALSE(r.containsPoint(SGPoint(10.01f, 5)));
    EXPECT_TRUE(r.intersectsRect(SGRect(10, 0, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(SGRect(10.5f, 0, 5, 5)));
    // A negative width extends to the left: the first rectangle covers x -10 to 0 and y 0 to 10,
    // so the union reaches from -10 to 6, 16 wide.
    EXPECT_TRUE(SGRect(0, 0, -10, 10).unionWithRect(SGRect(5, 5, 1, 1)).equals(SGRect(-10, 0, 16, 10)));
    EXPECT_FLOAT_EQ(r.getMidX(), 5.0f);
    EXPECT_FLOAT_EQ(SGRect(1, 2, 3, 4).getMaxY(), 6.0f);
}

TEST(GeometryValues, FreeParsers) {
    EXPECT_TRUE(SGPointFromString("{3,4}").equals(SGPoint(3, 4)));
    EXPECT_TRUE(SGPointFromString("{ 3 , 4 }").equals(SGPoint(3, 4)));
    EXPECT_TRUE(SGSizeFromString("{32,16}").equals(SGSize(32, 16)));
    for (const char* bad : {"{3,4,5}", "3,4", "{3,}", "{{3,4}", "", "}{3,4}", "{}"}) {
        EXPECT_TRUE(SGPointFromString(bad).equals(SGPointZero)) << bad;
    }
    EXPECT_TRUE(SGPointFromString(nullptr).equals(SGPointZero));
    EXPECT_TRUE(SGRectFromString("{{1,2},{3,4}}").equals(SGRect(1, 2, 3, 4)));
    EXPECT_TRUE(SGRectFromString("{{-1.5,2},{3,4e1}}").equals(SGRect(-1.5f, 2, 3, 40)));
    for (const char* bad : {"{{1,2},{3,4}", "{{1,2}{3,4}}", "{{1,2},{3}}", "{1,2,3,4}"}) {
        EXPECT_TRUE(SGRectFromString(bad).equals(SGRectZero)) << bad;
    }
    EXPECT_TRUE(SGRectFromString(nullptr).equals(SGRectZero));

    // The stale entry shows that a failed split empties the output; the later success shows that
    // text outside the braces is ignored.
    std::vector<std::string> pieces{"stale"};
    EXPECT_FALSE(splitBracedPair("{1,}", pieces));
    EXPECT_TRUE(pieces.empty());
    EXPECT_TRUE(splitBracedPair("x{a,b}y", pieces));
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
}

TEST(GeometryValues, PointMaths) {
    EXPECT_FLOAT_EQ(pointDistance(SGPoint(1, 1), SGPoint(4, 5)), 5.0f);
    // A zero vector has no direction and is given (1, 0), the same reading getAngle uses.
    EXPECT_TRUE(pointNormalize(SGPoint(0, 0)).equals(SGPoint(1, 0)));
    EXPECT_TRUE(pointNormalize(SGPoint(0, -2)).equals(SGPoint(0, -1)));
    EXPECT_FLOAT_EQ(pointToAngle(SGPoint(-1, 0)), static_cast<float>(M_PI));
    EXPECT_TRUE(pointLerp(SGPoint(0, 0), SGPoint(10, 20), 0.25f).equals(SGPoint(2.5f, 5)));
    EXPECT_EQ(clampFloat(5, 10, 0), 5.0f);
    EXPECT_EQ(clampFloat(-1, 10, 0), 0.0f);
    EXPECT_EQ(clampFloat(11, 0, 10), 10.0f);
    EXPECT_EQ(nextPowerOfTwo(0), 0ul);
    EXPECT_EQ(nextPowerOfTwo(1), 1ul);
    EXPECT_EQ(nextPowerOfTwo(5), 8ul);
    EXPECT_EQ(nextPowerOfTwo(1024), 1024ul);
    // The result needs 33 bits, so this line relies on an unsigned long wider than 32 bits.
    EXPECT_EQ(nextPowerOfTwo(0x80000001ul), 0x100000000ul);
}

TEST(GeometryValues, LineAndSegmentIntersection) {
    EXPECT_TRUE(pointSegmentsIntersect(SGPoint(0, 0), SGPoint(2, 2), SGPoint(0, 2), SGPoint(2, 0)));
    // The infinite lines do cross at (1, 1), but that is at parameter -1 on the second segment,
    // outside 0 to 1.
    EXPECT_FALSE(pointSegmentsIntersect(SGPoint(0, 0), SGPoint(1, 1), SGPoint(2, 0), SGPoint(3, -1)));
    EXPECT_TRUE(pointIntersection(SGPoint(0, 0), SGPoint(2, 2), SGPoint(0, 2), SGPoint(2, 0)).equals(SGPoint(1, 1)));
    // Parallel lines meet nowhere; coinciding ones report success with undivided parameters.
    float s = -5;
    float t = -5;
    EXPECT_FALSE(pointLinesIntersect(SGPoint(0, 0), SGPoint(1, 0), SGPoint(0, 1), SGPoint(1, 1), &s, &t));
    EXPECT_TRUE(pointLinesIntersect(SGPoint(0, 0), SGPoint(1, 0), SGPoint(2, 0), SGPoint(3, 0), &s, &t));
    EXPECT_EQ(s, 0.0f);
    // Parallel lines yield the zero point, which a real crossing at the origin would give as well.
    EXPECT_TRUE(pointIntersection(SGPoint(0, 0), SGPoint(1, 0), SGPoint(0, 1), SGPoint(1, 1)).equals(SGPointZero));
    // Degenerate segments leave the outputs alone.
    s = 7;
    EXPECT_FALSE(pointLinesIntersect(SGPoint(1, 1), SGPoint(1, 1), SGPoint(0, 1), SGPoint(1, 1), &s, &t));
    EXPECT_EQ(s, 7.0f);
}

TEST(GeometryValues, AffineToGLMatrixIsColumnMajor) {
    SGAffineTransform transform{1, 2, 3, 4, 5, 6};
    float matrix[16];
    affineToGLMatrix(transform, matrix);
    // Each group of four is one column: the linear part fills the first two and the translation 5,
    // 6 lands in elements 12 and 13.
    const float expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(matrix[i], expected[i]) << i;
    }
}
