#pragma once

#include "engine/base/SGObject.h"
#include "engine/math/SGPoint.h"

namespace sg {

// One finger on the GL view. Positions are design points with the origin at the top left of the
// design area; the id is the adapter's slot number (0 to 4).
class SGTouch : public SGObject {
public:
    SGTouch();

    // Moves the current point to the previous one and stores the new point; the first call also
    // records the start point.
    void setTouchInfo(int id, float x, float y);

    int getID() const { return m_id; }
    // Stored points, origin top left.
    SGPoint getLocationInView() const { return m_point; }
    SGPoint getPreviousLocationInView() const { return m_prevPoint; }
    // The points in GL coordinates (origin bottom left) through the director's conversion.
    SGPoint getLocation() const;
    SGPoint getPreviousLocation() const;

private:
    int m_id;
    bool m_startPointCaptured;
    SGPoint m_startPoint;
    SGPoint m_point;
    SGPoint m_prevPoint;
};

} // namespace sg
