/*
 * Tests and merges rectangles through their minimum and maximum edges. The containment and
 * intersection tests use the edges as stored, while the union first puts them in order.
 */
#include "engine/math/SGRect.h"

#include <algorithm>

namespace sg {

void SGRect::setRect(float x, float y, float width, float height) {
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

bool SGRect::equals(const SGRect& other) const {
    return origin.equals(other.origin) && size.equals(other.size);
}

// A negative size puts the maximum below the minimum, which leaves an empty range for points to
// fall in.
bool SGRect::containsPoint(const SGPoint& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool SGRect::intersectsRect(const SGRect& rect) const {
    // Two rectangles are apart only if one ends before the other starts on some axis; the strict
    // comparisons make a shared edge count as contact.
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

SGRect SGRect::unionWithRect(const SGRect& rect) const {
    // Left/right and bottom/top of each rectangle with negative sizes turned round.
    float thisLeft = size.width < 0 ? origin.x + size.width : origin.x;
    float thisRight = size.width < 0 ? origin.x : origin.x + size.width;
    float thisBottom = size.height < 0 ? origin.y + size.height : origin.y;
    float thisTop = size.height < 0 ? origin.y : origin.y + size.height;
    float otherLeft = rect.size.width < 0 ? rect.origin.x + rect.size.width : rect.origin.x;
    float otherRight = rect.size.width < 0 ? rect.origin.x : rect.origin.x + rect.size.width;
    float otherBottom = rect.size.height < 0 ? rect.origin.y + rect.size.height : rect.origin.y;
    float otherTop = rect.size.height < 0 ? rect.origin.y : rect.origin.y + rect.size.height;
    // Example: x = 5 with width -3 spans 2 to 5; joined with a span of 4 to 8 it gives left 2 and
    // width 6.
    float left = std::min(thisLeft, otherLeft);
    float right = std::max(thisRight, otherRight);
    float bottom = std::min(thisBottom, otherBottom);
    float top = std::max(thisTop, otherTop);
    return SGRect(left, bottom, right - left, top - bottom);
}

} // namespace sg
