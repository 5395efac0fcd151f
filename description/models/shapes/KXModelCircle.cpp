/*
 * Keeps a circle in the polygon's vertex list and derives the radius from the first two vertices.
 * The edits are overridden so that they add no third point; those made of several steps run them
 * silently and notify at most once, at the end.
 */
#include "description/models/shapes/KXModelCircle.h"

#include <cmath>

KXModelCircle::KXModelCircle(const std::string& name)
    : KXModelPolygon(name)
{
}

KXModelCircle::KXModelCircle(const KXModelCircle& source)
    : KXModelPolygon(source)
{
}

float KXModelCircle::radius() const
{
    if (isEmpty()) {
        return 0.0f;
    }
    const sg::SGPoint centre = point(0);
    const sg::SGPoint rim = point(1);
    return std::hypot(rim.x - centre.x, rim.y - centre.y);
}

void KXModelCircle::addPoint(const sg::SGPoint& point, bool silent)
{
    if (pointCount() <= 1) {
        KXModelPolygon::addPoint(point, silent);
    }
}

void KXModelCircle::insertPoint(int, const sg::SGPoint&, bool silent)
{
    if (!isEmpty()) {
        return;
    }
    KXModelPolygon::addPoint(sg::SGPoint(0.0f, 0.0f), true);
    KXModelPolygon::addPoint(sg::SGPoint(static_cast<float>(kDefaultRadius), 0.0f), true);
    if (!silent) {
        notifyListeners();
    }
}

void KXModelCircle::removePoint(int, bool silent)
{
    // A centre or a rim point alone describes no circle, so both go.
    removeAllPoints(silent);
}

void KXModelCircle::setPoint(int index, const sg::SGPoint& point, bool silent)
{
    // Read before the base overwrites it, since the rim moves by the new centre minus the old: (0,
    // 0) to (5, 5) takes a rim at (30, 0) to (35, 5).
    const sg::SGPoint centre = this->point(0);
    KXModelPolygon::setPoint(index, point, true);
    if (index == 0 && pointCount() > 1) {
        const sg::SGPoint moved = this->point(0);
        const sg::SGPoint rim = this->point(1);
        KXModelPolygon::setPoint(1, sg::SGPoint(rim.x + (moved.x - centre.x), rim.y + (moved.y - centre.y)), true);
    }
    if (!silent) {
        notifyListeners();
    }
}

void KXModelCircle::addRectangle(const sg::SGSize& size, const sg::SGPoint& offset, bool silent)
{
    float r = static_cast<float>(kDefaultRadius);
    if (size.width > 0.0f || size.height > 0.0f) {
        // One positive side is enough here; 120 x 80 gives a radius of 40.
        r = (size.width + size.height) / 5.0f;
    }
    // Goes through the circle's own addPoint, so a circle that already holds two points keeps
    // them.
    addPoint(sg::SGPoint(-offset.x, -offset.y), true);
    addPoint(sg::SGPoint(r - offset.x, -offset.y), true);
    if (!silent) {
        notifyListeners();
    }
}
