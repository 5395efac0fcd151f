#pragma once

#include "engine/math/SGPoint.h"

// Recognises one swipe of a swipe area from its touch: started at a remembered point (any point,
// the zero point and points on an axis included: a flag says whether a start is held), it reports
// the first offset of more than 30 design points (x first, y pointing down) within 0.5 s as an input
// action code, then waits for a new start.
class KXSwipeGesture {
public:
    // Input action codes of the four swipes.
    enum Code : int { None = 0, SwipeLeft = 13, SwipeRight = 14, SwipeUp = 15, SwipeDown = 16 };

    // Holds the start point and time (seconds) of a new touch.
    void begin(const sg::SGPoint& start, double time);
    // The code of the swipe this move completes, or None. A move 0.5 s or more after the start drops
    // the swipe; a recognised swipe clears the start.
    int move(const sg::SGPoint& point, double time);
    // The touch ended: the start is cleared.
    void end();
    bool isTracking() const { return m_tracking; }

private:
    sg::SGPoint m_start;
    double m_startTime = 0.0;
    bool m_tracking = false;
};
