#pragma once

#include "engine/math/SGPoint.h"
#include "engine/base/SGTypes.h"

namespace sg {

// Untextured drawing in the current modelview-projection with one flat colour, through the program
// "ShaderPosition_uColor" (fetched and retained on first use). Each draw unbinds any vertex array
// object and array buffer, enables the position attribute alone, draws at once and counts one draw
// call. Nothing is drawn while the program is missing. Main thread only, with the GL context current.

// Colour of later lines and rectangle outlines; (1, 1, 1, 1) at start.
void setDrawColor(float r, float g, float b, float a);
// One line in the draw colour.
void drawLine(const SGPoint& origin, const SGPoint& destination);
// Outline of the axis-aligned rectangle between the corners, as four lines in the draw colour.
void drawRect(const SGPoint& origin, const SGPoint& destination);
// Filled convex polygon: a triangle fan of the points in order, in the given colour (the draw
// colour is left alone). Null points or fewer than three draw nothing.
void drawSolidPoly(const SGPoint* points, unsigned int count, const sgColor4F& color);
// Filled axis-aligned rectangle between the corners, in the given colour.
void drawSolidRect(const SGPoint& origin, const SGPoint& destination, const sgColor4F& color);
// Releases the program; the next draw fetches it again.
void freeDrawingPrimitives();

}  // namespace sg
