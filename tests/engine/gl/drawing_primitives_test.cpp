/*
 * Draws lines, outlines and filled shapes with the sg drawing functions and checks the pixels, the
 * draw call counter and the GL error flag. The outline functions take their colour from
 * setDrawColor(), a state that persists between calls, while the solid ones get theirs as an
 * argument. The last two tests cover the GL state around the drawing: a program that was freed,
 * and bindings left behind by other code.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <gtest/gtest.h>

#include "engine/director/DrawCallCounter.h"
#include "engine/gl/SGDrawingPrimitives.h"
#include "tests/engine/LeftoverGLBindings.h"
#include "tests/engine/OrthoGLTestContext.h"
#include "tests/engine/PixelProbe.h"

using kxtest::PixelProbe;
using sg::SGPoint;

namespace {

using DrawingPrimitives = kxtest::OrthoGLTestContext;

TEST_F(DrawingPrimitives, LinesUseTheDrawColourWhiteAtFirst) {
    const unsigned long calls = sg::drawCallCounter;
    // Relies on a draw colour that nothing has set yet.
    sg::drawLine(SGPoint(4, 10), SGPoint(60, 10));
    EXPECT_EQ(sg::drawCallCounter, calls + 1);
    EXPECT_TRUE(PixelProbe::near(30, 10, 255, 255, 255));
    EXPECT_TRUE(PixelProbe::blank(30, 20));

    sg::setDrawColor(0.0f, 1.0f, 1.0f, 1.0f);
    sg::drawLine(SGPoint(30, 4), SGPoint(30, 40));
    // Probed away from y = 10, where this line crosses the white one.
    EXPECT_TRUE(PixelProbe::near(30, 30, 0, 255, 255));
    EXPECT_TRUE(PixelProbe::blank(34, 30));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawingPrimitives, RectOutlinePassesThroughItsFourCorners) {
    sg::setDrawColor(1.0f, 0.0f, 0.0f, 1.0f);
    const unsigned long calls = sg::drawCallCounter;
    sg::drawRect(SGPoint(10, 10), SGPoint(20, 30));
    EXPECT_EQ(sg::drawCallCounter, calls + 4) << "four lines";
    // The four probes are the middles of the sides: bottom, right, top, left.
    EXPECT_TRUE(PixelProbe::near(15, 10, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::near(20, 20, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::near(15, 30, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::near(10, 20, 255, 0, 0));
    EXPECT_TRUE(PixelProbe::blank(15, 20)) << "an outline only";
    EXPECT_TRUE(PixelProbe::blank(25, 20));
    EXPECT_TRUE(PixelProbe::blank(15, 35));
}

TEST_F(DrawingPrimitives, SolidShapesUseTheirOwnColourAndLeaveTheDrawColour) {
    sg::setDrawColor(1.0f, 0.0f, 0.0f, 1.0f);
    sg::drawSolidRect(SGPoint(10, 10), SGPoint(40, 30), sg::sgColor4F{0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_TRUE(PixelProbe::is(11, 11, 0, 255, 0));
    EXPECT_TRUE(PixelProbe::is(38, 28, 0, 255, 0));
    EXPECT_TRUE(PixelProbe::is(42, 20, 0, 0, 0));
    EXPECT_TRUE(PixelProbe::is(20, 32, 0, 0, 0));

    // The outline runs along the edge of the filled area, so red here shows that the solid fill
    // did not replace the draw colour.
    sg::drawRect(SGPoint(10, 10), SGPoint(40, 30));
    EXPECT_TRUE(PixelProbe::near(25, 30, 255, 0, 0)) << "the outline is still red";
    EXPECT_TRUE(PixelProbe::is(25, 20, 0, 255, 0));

    // A triangle fan of the points in order: the lower-right half of a square.
    glClear(GL_COLOR_BUFFER_BIT);
    const SGPoint triangle[3] = {SGPoint(10, 10), SGPoint(40, 10), SGPoint(40, 40)};
    sg::drawSolidPoly(triangle, 3, sg::sgColor4F{0.0f, 0.0f, 1.0f, 1.0f});
    // The triangle covers the points with x greater than y: (35, 15) is inside, (15, 35) is
    // outside.
    EXPECT_TRUE(PixelProbe::is(35, 15, 0, 0, 255));
    EXPECT_TRUE(PixelProbe::is(15, 35, 0, 0, 0));

    // Too few points or none: nothing drawn, nothing counted.
    const unsigned long calls = sg::drawCallCounter;
    sg::drawSolidPoly(triangle, 2, sg::sgColor4F{1.0f, 1.0f, 1.0f, 1.0f});
    sg::drawSolidPoly(nullptr, 3, sg::sgColor4F{1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(sg::drawCallCounter, calls);
    EXPECT_TRUE(PixelProbe::is(15, 35, 0, 0, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DrawingPrimitives, DrawsAgainAfterTheProgramIsFreed) {
    sg::drawSolidRect(SGPoint(0, 0), SGPoint(10, 10), sg::sgColor4F{1.0f, 1.0f, 0.0f, 1.0f});
    sg::freeDrawingPrimitives();
    // Freeing twice in a row has to be harmless, and the next draw has to build the program again
    // by itself.
    sg::freeDrawingPrimitives();
    sg::drawSolidRect(SGPoint(20, 0), SGPoint(30, 10), sg::sgColor4F{1.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_TRUE(PixelProbe::is(5, 5, 255, 255, 0));
    EXPECT_TRUE(PixelProbe::is(25, 5, 255, 0, 255));
}

TEST_F(DrawingPrimitives, DrawsWithAVertexArrayAndAnArrayBufferLeftBound) {
    // Named so that it lives until the end of the test; a temporary would be gone before the draw.
    // With an array buffer bound, GL takes a vertex pointer as an offset into that buffer, so
    // points in client memory would be misread unless the drawing code unbinds it.
    const kxtest::LeftoverGLBindings leftover;
    sg::drawSolidRect(SGPoint(10, 10), SGPoint(20, 20), sg::sgColor4F{1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(PixelProbe::is(15, 15, 255, 255, 255));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
