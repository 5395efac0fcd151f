/*
 * Checks a keyframed curve: how it is sampled, how its points are stored, and how it travels
 * through a message pack map, alone or in a collection keyed by state. addPoint takes the value
 * first and the time second. The resulting keyframes, with their in and out handles, feed value(),
 * while pack flattens them into a list of points from which unpack rebuilds them. Tests that write
 * maps install the key table first, because a map refuses names that table lacks.
 */
#include <gtest/gtest.h>

#include <memory>

#include "description/attributes/KXAnimationCurve.h"
#include "description/attributes/KXMessagePackMap.h"
#include "tests/description/attributes/TestOwner.h"

TEST(AnimationCurve, EvaluatesTheBezierByNormalisedTime)
{
    KXAnimationCurve curve;
    EXPECT_EQ(curve.value(5.0f), 0.0f);
    curve.addPoint(0.0f, 0.0f);
    EXPECT_EQ(curve.value(5.0f), 0.0f);
    curve.addPoint(10.0f, 1.0f);
    EXPECT_EQ(curve.interpolation(), 2);
    EXPECT_EQ(curve.preset(), 4u);
    struct Case {
        float time, expected;
    };
    // Times outside the keyframes take the nearest end value. Both handles lie level with their
    // own keyframe, so the curve is 10 * (3t^2 - 2t^3): at t = 0.25 that is 10 * (0.1875 -
    // 0.03125) = 1.5625, where a straight line would give 2.5.
    for (const Case& c : {Case{-1.0f, 0.0f}, Case{0.0f, 0.0f}, Case{0.5f, 5.0f}, Case{1.0f, 10.0f}, Case{2.0f, 10.0f},
                          Case{0.25f, 1.5625f}}) {
        EXPECT_FLOAT_EQ(curve.value(c.time), c.expected) << c.time;
    }
}

TEST(AnimationCurve, LinearAndUnknownInterpolation)
{
    KXAnimationCurve curve;
    curve.addPoint(0.0f, 0.0f);
    curve.addPoint(10.0f, 1.0f);
    curve.addPoint(0.0f, 2.0f);
    curve.setInterpolation(1);
    EXPECT_FLOAT_EQ(curve.value(0.25f), 2.5f);
    // The segment is chosen by time first: 1.5 lies halfway between 10 at time 1 and 0 at time 2,
    // which gives 5. Time 3 is past the end and holds the last value.
    EXPECT_FLOAT_EQ(curve.value(1.5f), 5.0f);
    EXPECT_FLOAT_EQ(curve.value(3.0f), 0.0f);
    // Mode 0 gives 0 at 0.25, where the linear mode gave 2.5 from the same keyframes.
    curve.setInterpolation(0);
    EXPECT_EQ(curve.value(0.25f), 0.0f);
    EXPECT_EQ(curve.value(-1.0f), 0.0f);
}

TEST(AnimationCurve, AddPointSmoothsInnerHandlesAndReplacesAtEqualTime)
{
    KXAnimationCurve curve;
    // The point for time 2 goes in first, so the order checked below comes from sorting by time
    // and not from the order of the calls.
    curve.addPoint(0.0f, 2.0f);
    curve.addPoint(0.0f, 0.0f);
    curve.addPoint(10.0f, 1.0f);
    ASSERT_EQ(curve.pointCount(), 3u);
    // Held by reference, so the checks after the next addPoint see the updated keyframe.
    const auto& k = curve.points();
    EXPECT_EQ(k[0].time, 0.0f);
    EXPECT_EQ(k[1].time, 1.0f);
    EXPECT_EQ(k[2].time, 2.0f);
    // The middle keyframe is a peak between two zeros, and its handles stay level at its own
    // value.
    EXPECT_EQ(k[1].inHandle, 10.0f);
    EXPECT_EQ(k[1].outHandle, 10.0f);
    EXPECT_EQ(k[0].inHandle, 0.0f);
    EXPECT_EQ(k[0].outHandle, 0.0f);

    // Time 1 is already taken, so the point overwrites the value and both handles instead of
    // adding a fourth keyframe.
    curve.addPoint(4.0f, 1.0f);
    EXPECT_EQ(curve.pointCount(), 3u);
    EXPECT_EQ(k[1].inHandle, 4.0f);
    EXPECT_EQ(k[1].value, 4.0f);
    EXPECT_EQ(k[1].outHandle, 4.0f);
    EXPECT_EQ(k[0].value, 0.0f);
}

TEST(AnimationCurve, PacksPairsAndReadsThemBackUnsorted)
{
    installTestKeys();
    KXAnimationCurve curve;
    curve.addPoint(0.0f, 0.0f);
    curve.addPoint(10.0f, 1.0f);
    curve.addPoint(0.0f, 2.0f);
    curve.setPreset(7);
    msgpack::zone zone;
    KXMessagePackMap map(zone);
    curve.pack(map);
    std::vector<sg::SGPoint> points;
    ASSERT_TRUE(map.get("points", points));
    // Two points are written per keyframe, the first holding time and value, the second the
    // handles: 3 * 2 = 6.
    EXPECT_EQ(points.size(), 6u);

    KXAnimationCurve read;
    read.unpack(map);
    EXPECT_EQ(read.preset(), 7u);
    ASSERT_EQ(read.pointCount(), 3u);
    EXPECT_EQ(read.points()[1].inHandle, 10.0f);

    // Five points give two keyframes; points are appended as given.
    points.pop_back();
    // Exchanges the time and value points of the first two pairs, so the times arrive as 1 and
    // then 0. Unpacking keeps that order, unlike addPoint.
    std::swap(points[0], points[2]);
    KXMessagePackMap odd(zone);
    odd.put("points", points);
    KXAnimationCurve fromOdd;
    fromOdd.unpack(odd);
    ASSERT_EQ(fromOdd.pointCount(), 2u);
    EXPECT_EQ(fromOdd.points()[0].time, 1.0f);
    EXPECT_EQ(fromOdd.points()[1].time, 0.0f);
    // The map holds no "preset", so the default stays.
    EXPECT_EQ(fromOdd.preset(), 4u);
}

TEST(AnimationCurve, CurvesByStateRoundTripAndCopy)
{
    installTestKeys();
    KXCurvesByState curves;
    curves[2] = std::make_unique<KXAnimationCurve>();
    curves[2]->addPoint(1.0f, 0.0f);
    curves[2]->addPoint(3.0f, 1.0f);
    curves[2]->addPoint(2.0f, 2.0f);
    curves[2]->setPreset(9);
    // A curve without points still gets its own list element, hence the two elements below.
    curves[0] = std::make_unique<KXAnimationCurve>();
    msgpack::zone zone;
    const std::vector<msgpack::object> list = packCurvesByState(curves, zone);
    ASSERT_EQ(list.size(), 2u);
    const KXCurvesByState read = unpackCurvesByState(list);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read.at(2)->preset(), 9u);
    EXPECT_EQ(read.at(2)->pointCount(), 3u);

    const KXCurvesByState copy = copyCurvesByState(curves);
    // The copy takes keyframes and handles but not the preset: the source has 9, the copy the
    // default 4.
    EXPECT_EQ(copy.at(2)->preset(), 4u);
    EXPECT_EQ(copy.at(2)->points()[1].value, 3.0f);
    EXPECT_EQ(copy.at(2)->points()[1].inHandle, curves.at(2)->points()[1].inHandle);

    // Elements without "state" are dropped; a repeated state keeps the later curve; non-maps throw.
    KXMessagePackMap noState(zone);
    KXMessagePackMap first(zone);
    first.put("state", std::int32_t(1));
    KXMessagePackMap second(zone);
    second.put("state", std::int32_t(1));
    KXMessagePackMap secondCurve(zone);
    secondCurve.put("preset", 11u);
    second.put("animation", secondCurve);
    const KXCurvesByState merged = unpackCurvesByState({noState.toObject(), first.toObject(), second.toObject()});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged.at(1)->preset(), 11u);
    EXPECT_THROW(unpackCurvesByState({msgpack::object(1u)}), msgpack::type_error);
}
