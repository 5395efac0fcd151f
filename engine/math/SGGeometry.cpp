/*
 * Parses braced texts into points, sizes and rectangles, and supplies small vector, line and
 * number helpers. The three parsers all rely on splitBracedPair, the rectangle one after cutting
 * its text into a point half and a size half. The segment test and the crossing point are both
 * derived from the line parameters of pointLinesIntersect. Nothing is kept between calls.
 */
#include "engine/math/SGGeometry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/math/SGAffineTransform.h"

namespace sg {

bool splitBracedPair(const char* text, std::vector<std::string>& pieces) {
    pieces.clear();
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    const char* left = std::strchr(text, '{');
    const char* right = std::strchr(text, '}');
    // With "}" before "{" the range copied below would run backwards, so such text is refused
    // here.
    if (left == nullptr || right == nullptr || left > right) {
        return false;
    }
    std::string inner(left + 1, right);
    // A second "{" inside means nested braces, as in "{{1,2}", which is not a single pair.
    if (inner.empty() || inner.find('{') != std::string::npos) {
        return false;
    }
    // Cuts at every comma and keeps empty pieces, so that the count below sees them: "1,2,3" gives
    // three pieces and "1," gives "1" and an empty one, and both are refused.
    size_t start = 0;
    for (;;) {
        size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            pieces.push_back(inner.substr(start));
            break;
        }
        pieces.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
        pieces.clear();
        return false;
    }
    return true;
}

SGPoint SGPointFromString(const char* text) {
    std::vector<std::string> pieces;
    if (!splitBracedPair(text, pieces)) {
        return SGPointZero;
    }
    // strtof skips leading spaces and gives 0 for a piece that does not start with a number, so
    // "{a,2}" becomes (0, 2) and not a parse failure.
    return SGPoint(std::strtof(pieces[0].c_str(), nullptr), std::strtof(pieces[1].c_str(), nullptr));
}

SGSize SGSizeFromString(const char* text) {
    std::vector<std::string> pieces;
    if (!splitBracedPair(text, pieces)) {
        return SGSizeZero;
    }
    return SGSize(std::strtof(pieces[0].c_str(), nullptr), std::strtof(pieces[1].c_str(), nullptr));
}

SGRect SGRectFromString(const char* text) {
    if (text == nullptr) {
        return SGRectZero;
    }
    const char* left = std::strchr(text, '{');
    const char* right = std::strchr(text, '}');
    // Moves on from the first "}" to the third, the one that closes the whole rectangle; with
    // fewer than three, right ends up null and the zero rectangle is returned.
    for (int i = 0; i < 2 && right != nullptr; ++i) {
        right = std::strchr(right + 1, '}');
    }
    if (left == nullptr || right == nullptr || right < left) {
        return SGRectZero;
    }
    std::string content(left + 1, right);
    size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) {
        return SGRectZero;
    }
    // The search starts at the point's closing brace, so the comma inside the point is passed
    // over. For "{{1,2},{3,4}}" the content is "{1,2},{3,4}", the brace is at 4 and the comma at
    // 5, which leaves "{1,2}" and "{3,4}".
    size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) {
        return SGRectZero;
    }
    std::string pointText = content.substr(0, comma);
    std::string sizeText = content.substr(comma + 1);
    std::vector<std::string> pointPieces;
    std::vector<std::string> sizePieces;
    if (!splitBracedPair(pointText.c_str(), pointPieces) || !splitBracedPair(sizeText.c_str(), sizePieces)) {
        return SGRectZero;
    }
    return SGRect(std::strtof(pointPieces[0].c_str(), nullptr),
                  std::strtof(pointPieces[1].c_str(), nullptr),
                  std::strtof(sizePieces[0].c_str(), nullptr),
                  std::strtof(sizePieces[1].c_str(), nullptr));
}

float pointDistance(const SGPoint& a, const SGPoint& b) {
    SGPoint d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

SGPoint pointNormalize(const SGPoint& v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length == 0.0f) {
        return SGPoint(1.0f, 0.0f);
    }
    return v / length;
}

float pointToAngle(const SGPoint& v) {
    return std::atan2(v.y, v.x);
}

// alpha is not clamped: values outside 0 to 1 extrapolate beyond a or b.
SGPoint pointLerp(const SGPoint& a, const SGPoint& b, float alpha) {
    return a * (1.0f - alpha) + b * alpha;
}

float clampFloat(float value, float bound1, float bound2) {
    float lo = bound1 < bound2 ? bound1 : bound2;
    float hi = bound1 < bound2 ? bound2 : bound1;
    if (value < lo) {
        return lo;
    }
    // A NaN value fails both comparisons and comes out as the upper bound.
    if (value < hi) {
        return value;
    }
    return hi;
}

bool pointLinesIntersect(const SGPoint& A, const SGPoint& B, const SGPoint& C, const SGPoint& D, float* s, float* t) {
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) {
        return false;
    }
    SGPoint BA = B - A;
    SGPoint DC = D - C;
    SGPoint AC = A - C;
    // Solves A + s * BA = C + t * DC with cross products. For A (0,0), B (4,0), C (1,-1), D (1,1):
    // S = 2, T = 4 and the denominator is 8, so s = 0.25, t = 0.5 and the lines cross at (1,0).
    float S = DC.x * AC.y - DC.y * AC.x;
    float T = BA.x * AC.y - BA.y * AC.x;
    float denominator = DC.y * BA.x - DC.x * BA.y;
    if (denominator == 0.0f) {
        if (s != nullptr) {
            *s = S;
        }
        if (t != nullptr) {
            *t = T;
        }
        return S == 0.0f || T == 0.0f;
    }
    if (s != nullptr) {
        *s = S / denominator;
    }
    if (t != nullptr) {
        *t = T / denominator;
    }
    return true;
}

bool pointSegmentsIntersect(const SGPoint& A, const SGPoint& B, const SGPoint& C, const SGPoint& D) {
    float s = 0.0f;
    float t = 0.0f;
    return pointLinesIntersect(A, B, C, D, &s, &t) && s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

SGPoint pointIntersection(const SGPoint& A, const SGPoint& B, const SGPoint& C, const SGPoint& D) {
    float s = 0.0f;
    float t = 0.0f;
    if (pointLinesIntersect(A, B, C, D, &s, &t)) {
        return A + (B - A) * s;
    }
    return SGPointZero;
}

unsigned long nextPowerOfTwo(unsigned long n) {
    // Subtracting 1 first lets an exact power map to itself. The shifts then copy the highest set
    // bit into all lower ones: 5 becomes 4, then 7, and the final + 1 gives 8. For 0 the
    // subtraction wraps to all ones and the + 1 wraps back to 0.
    unsigned long x = n - 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

void affineToGLMatrix(const SGAffineTransform& transform, float* matrix) {
    // Each group of four is one column, so the translation lands in elements 12 and 13, and z
    // passes through unchanged. The target needs room for 16 floats.
    const float values[16] = {transform.a,  transform.b,  0.0f, 0.0f, transform.c, transform.d, 0.0f, 0.0f,
                              0.0f,         0.0f,         1.0f, 0.0f, transform.tx, transform.ty, 0.0f, 1.0f};
    std::memcpy(matrix, values, sizeof(values));
}

} // namespace sg
