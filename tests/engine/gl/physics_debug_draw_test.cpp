/*
 * Draws shapes through a GLESDebugDraw and checks the colours of chosen pixels afterwards. Input
 * is in Box2D metres and the probes are in points, so a coordinate is multiplied by the ratio of
 * 20 before it is compared: 1.6 m lands at 32. Probes come in two kinds, those that must carry the
 * shape's colour and those just outside it that must stay empty, which together pin down size and
 * position. Cases that draw several pictures clear the colour buffer in between, because old
 * pixels would satisfy or spoil the next probes.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <box2d/b2_draw.h>
#include <box2d/b2_math.h>

#include <cmath>

#include <gtest/gtest.h>

#include "engine/gl/GLESDebugDraw.h"
#include "engine/gl/GLStateCache.h"
#include "tests/engine/LeftoverGLBindings.h"
#include "tests/engine/OrthoGLTestContext.h"
#include "tests/engine/PixelProbe.h"

using kxtest::PixelProbe;

namespace {

using PhysicsDebugDraw = kxtest::OrthoGLTestContext;

TEST_F(PhysicsDebugDraw, SegmentIsDrawnInPointsAtTwentyPerMetre) {
    sg::GLESDebugDraw draw;
    EXPECT_EQ(draw.getRatio(), 20.0f);
    // Box2D looks at these flags only when a world draws itself. The cases call the drawing
    // methods directly, so shapes appear with no flag set.
    EXPECT_EQ(draw.GetFlags(), 0u);
    draw.DrawSegment(b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 1.0f), b2Color(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(PixelProbe::near(5, 5, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::near(18, 18, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::blank(24, 24)) << "the segment ends at (20, 20) points";
    // Lies 8 points off the diagonal, so it would catch a filled area or an overly thick line.
    EXPECT_TRUE(PixelProbe::blank(12, 4));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PhysicsDebugDraw, CircleIsASixteenSidedOutlineStartingAtAngleZero) {
    sg::GLESDebugDraw draw;
    // Radius 20 points around (32, 24).
    draw.DrawCircle(b2Vec2(1.6f, 1.2f), 1.0f, b2Color(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(PixelProbe::near(51, 24, 0, 255, 0)) << "first point (52, 24)";
    // A quarter turn is corner 4 of 16, at (32, 44), and half a turn is corner 8, at (12, 24).
    // Both are true corners, so the outline reaches the full radius there.
    EXPECT_TRUE(PixelProbe::near(32, 43, 0, 255, 0));
    EXPECT_TRUE(PixelProbe::near(13, 24, 0, 255, 0));
    EXPECT_TRUE(PixelProbe::blank(32, 24)) << "an outline only";
    EXPECT_TRUE(PixelProbe::blank(56, 24));

    // A big circle shows its chords: radius 100 points around (-60, 24). The edge from angle 0 to
    // 22.5 degrees crosses row 43 at x = 36.3; the true arc would be at x = 38.1.
    glClear(GL_COLOR_BUFFER_BIT);
    draw.DrawCircle(b2Vec2(-3.0f, 1.2f), 5.0f, b2Color(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(PixelProbe::near(39, 24, 0, 255, 0)) << "first point (40, 24)";
    EXPECT_TRUE(PixelProbe::near(36, 43, 0, 255, 0));
    // Just inside the true arc but outside the chord: a circle with many more sides would colour
    // this area.
    EXPECT_TRUE(PixelProbe::is(38, 43, 0, 0, 0));
    EXPECT_TRUE(PixelProbe::is(39, 43, 0, 0, 0));
}

TEST_F(PhysicsDebugDraw, SolidShapesFillAtHalfIntensityAndHalfAlphaUnderTheirOutline) {
    sg::GLESDebugDraw draw;
    // Square (10, 10)-(40, 40) points.
    const b2Vec2 square[4] = {b2Vec2(0.5f, 0.5f), b2Vec2(2.0f, 0.5f), b2Vec2(2.0f, 2.0f), b2Vec2(0.5f, 2.0f)};

    draw.DrawSolidPolygon(square, 4, b2Color(1.0f, 0.5f, 0.0f));
    // Colour (1, 0.5, 0) is halved to (0.5, 0.25, 0), which is 128, 64, 0 in bytes. The alpha of
    // 0.5 has no effect while blending is off.
    EXPECT_TRUE(PixelProbe::is(25, 25, 128, 64, 0)) << "fill (r/2, g/2, b/2) without blending";
    EXPECT_TRUE(PixelProbe::near(10, 25, 255, 128, 0)) << "outline at full colour";
    EXPECT_TRUE(PixelProbe::near(25, 40, 255, 128, 0));
    EXPECT_TRUE(PixelProbe::blank(45, 25));

    // Blended over black the fill's alpha of 0.5 halves it again; the outline stays opaque.
    glClear(GL_COLOR_BUFFER_BIT);
    // Set through the cache rather than with glBlendFunc, so the remembered pair and the real GL
    // state agree when the drawer runs.
    sg::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw.DrawSolidPolygon(square, 4, b2Color(1.0f, 0.5f, 0.0f));
    // Source alpha 0.5 scales the halved colour once more: 0.5 * 0.5 = 0.25 gives 64 and 0.25 *
    // 0.5 = 0.125 gives 32. The black background adds nothing.
    EXPECT_TRUE(PixelProbe::is(25, 25, 64, 32, 0));
    EXPECT_TRUE(PixelProbe::near(10, 25, 255, 128, 0));

    // The outline-only polygon leaves the inside empty.
    glClear(GL_COLOR_BUFFER_BIT);
    draw.DrawPolygon(square, 4, b2Color(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(PixelProbe::near(40, 25, 255, 255, 255));
    EXPECT_TRUE(PixelProbe::blank(25, 25));
}

TEST_F(PhysicsDebugDraw, SolidCircleDrawsItsAxisFromTheCentre) {
    sg::GLESDebugDraw draw;
    // The axis argument is a direction: (0, 1) times the radius of 20 points, added to the centre
    // (32, 24), ends at (32, 44).
    draw.DrawSolidCircle(b2Vec2(1.6f, 1.2f), 1.0f, b2Vec2(0.0f, 1.0f), b2Color(0.0f, 0.0f, 1.0f));
    // Inside the circle but away from the axis, so only the half-intensity fill shows.
    EXPECT_TRUE(PixelProbe::is(40, 20, 0, 0, 128)) << "fill";
    EXPECT_TRUE(PixelProbe::near(32, 34, 0, 0, 255)) << "axis from (32, 24) up to (32, 44)";
    EXPECT_TRUE(PixelProbe::near(51, 24, 0, 0, 255)) << "outline";
    EXPECT_TRUE(PixelProbe::is(32, 14, 0, 0, 128)) << "no axis below the centre";
}

TEST_F(PhysicsDebugDraw, TransformAxesAreEightPointsLong) {
    struct Case {
        float angle;
        int redX, redY;      // a point on the red axis
        int greenX, greenY;  // a point on the green axis
        int pastX, pastY;    // just past the red axis's end
    };
    // The origin (1, 1) m is (20, 20) points. At angle 0 the red axis ends at (28, 20), so x = 26
    // is on it and x = 31 is past it. A quarter turn sends red to (20, 28) and green to (12, 20).
    const Case cases[] = {
        {0.0f, 26, 20, 20, 26, 31, 20},
        {static_cast<float>(M_PI / 2), 20, 26, 14, 20, 20, 31},
    };
    sg::GLESDebugDraw draw;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        glClear(GL_COLOR_BUFFER_BIT);
        draw.DrawTransform(b2Transform(b2Vec2(1.0f, 1.0f), b2Rot(c.angle)));
        EXPECT_TRUE(PixelProbe::near(c.redX, c.redY, 255, 0, 0));
        EXPECT_TRUE(PixelProbe::near(c.greenX, c.greenY, 0, 255, 0));
        EXPECT_TRUE(PixelProbe::blank(c.pastX, c.pastY));
    }
}

TEST_F(PhysicsDebugDraw, PolygonsAreCutToBox2DsVertexLimit) {
    sg::GLESDebugDraw draw;
    // Eight vertices of a shape left of x = 30 points, then four far to the right.
    b2Vec2 vertices[12] = {
        b2Vec2(0.5f, 0.5f), b2Vec2(1.0f, 0.4f), b2Vec2(1.4f, 0.6f), b2Vec2(1.5f, 1.0f),
        b2Vec2(1.4f, 1.6f), b2Vec2(1.0f, 1.9f), b2Vec2(0.6f, 1.8f), b2Vec2(0.4f, 1.2f),
        b2Vec2(2.8f, 0.2f), b2Vec2(3.0f, 1.0f), b2Vec2(2.8f, 2.2f), b2Vec2(2.5f, 2.3f),
    };
    draw.DrawSolidPolygon(vertices, 12, b2Color(1.0f, 1.0f, 1.0f));
    // The outline is drawn as well, since the limit has to hold in both methods. It must close
    // from the eighth vertex (8, 24) back to the first (10, 10).
    draw.DrawPolygon(vertices, 12, b2Color(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(PixelProbe::is(20, 22, 128, 128, 128));
    EXPECT_TRUE(PixelProbe::blank(52, 22)) << "vertices past the eighth are not drawn";
    EXPECT_TRUE(PixelProbe::blank(40, 30));

    // No vertices: nothing, and no GL error.
    draw.DrawPolygon(nullptr, 4, b2Color(1.0f, 1.0f, 1.0f));
    // The pointer is valid here, so the count alone must stop the call. A negative count reaching
    // glDrawArrays would raise GL_INVALID_VALUE, which the error check below would report.
    draw.DrawSolidPolygon(vertices, 0, b2Color(1.0f, 1.0f, 1.0f));
    draw.DrawSolidPolygon(vertices, -3, b2Color(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(PixelProbe::blank(52, 22));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(PhysicsDebugDraw, PointIsDrawnWithItsSize) {
    sg::GLESDebugDraw draw;
    // The size is not scaled by the ratio: 4 around (20, 20) covers 18 to 22, whereas 4 * 20 = 80
    // would also cover (25, 25).
    draw.DrawPoint(b2Vec2(1.0f, 1.0f), 4.0f, b2Color(1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(PixelProbe::is(19, 19, 255, 255, 0));
    EXPECT_TRUE(PixelProbe::is(21, 21, 255, 255, 0));
    EXPECT_TRUE(PixelProbe::blank(25, 25));
}

// Pointers into client memory are meaningless while a vertex array object or an array buffer is
// bound: the drawer unbinds both first.
TEST_F(PhysicsDebugDraw, DrawsWithAVertexArrayAndAnArrayBufferLeftBound) {
    const kxtest::LeftoverGLBindings leftover;
    sg::GLESDebugDraw draw;
    draw.DrawSegment(b2Vec2(0.0f, 1.0f), b2Vec2(2.0f, 1.0f), b2Color(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(PixelProbe::near(20, 20, 255, 255, 255));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Zero means there is no vertex array object to unbind, and the binding query is then skipped
    // because its enum belongs to the extension.
    if (leftover.vertexArray() != 0) {
        // Starts at -1 so that a query that writes nothing cannot pass for "nothing bound".
        GLint bound = -1;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
        EXPECT_EQ(bound, 0);
    }
}

}  // namespace
