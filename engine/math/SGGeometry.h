#pragma once

#include <string>
#include <vector>

#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"
#include "engine/math/SGSize.h"

namespace sg {

struct SGAffineTransform;

// Zero values; every including file gets its own copy.
static constexpr SGPoint SGPointZero{};
static constexpr SGSize SGSizeZero{};
static constexpr SGRect SGRectZero{};

// Parsers of "{x,y}", "{w,h}" and "{{x,y},{w,h}}" texts; malformed or null text gives the zero value.
SGPoint SGPointFromString(const char* text);
SGSize SGSizeFromString(const char* text);
SGRect SGRectFromString(const char* text);
// Splits the text between the first '{' and the first '}' at ','; succeeds only with two non-empty pieces
// (pieces is emptied on failure).
bool splitBracedPair(const char* text, std::vector<std::string>& pieces);

// Length of a - b.
float pointDistance(const SGPoint& a, const SGPoint& b);
// v divided by its length; a zero vector gives (1, 0).
SGPoint pointNormalize(const SGPoint& v);
// atan2(v.y, v.x).
float pointToAngle(const SGPoint& v);
// a * (1 - alpha) + b * alpha.
SGPoint pointLerp(const SGPoint& a, const SGPoint& b, float alpha);
// Clamps value into the range of the two bounds, whichever order they come in.
float clampFloat(float value, float bound1, float bound2);
// Parameters s (along AB) and t (along CD) of the lines' crossing; false for parallel lines,
// true with undivided s and t for coinciding ones. s and t are left alone when A == B or C == D.
bool pointLinesIntersect(const SGPoint& A, const SGPoint& B, const SGPoint& C, const SGPoint& D, float* s, float* t);
// The segments AB and CD cross (ends included).
bool pointSegmentsIntersect(const SGPoint& A, const SGPoint& B, const SGPoint& C, const SGPoint& D);
// Crossing point of the lines AB and CD, or the zero point.
SGPoint pointIntersection(const SGPoint& A, const SGPoint& B, const SGPoint& C, const SGPoint& D);
// Smallest power of two not below n, for n up to 2^32; 0 gives 0.
unsigned long nextPowerOfTwo(unsigned long n);
// The 2D transform as a column-major 4 x 4 matrix into 16 floats.
void affineToGLMatrix(const SGAffineTransform& transform, float* matrix);

} // namespace sg
