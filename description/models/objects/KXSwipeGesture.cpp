/*
 * Turns a touch's start and moves into at most one swipe code, comparing each move with the start
 * point rather than the previous move.
 */
#include "description/models/objects/KXSwipeGesture.h"

namespace {

const float kDistance = 30.0f;
const double kMaxDuration = 0.5;

} // namespace

void KXSwipeGesture::begin(const sg::SGPoint& start, double time)
{
    m_start = start;
    m_startTime = time;
    m_tracking = true;
}

int KXSwipeGesture::move(const sg::SGPoint& point, double time)
{
    if (!m_tracking) {
        return None;
    }
    if (time - m_startTime >= kMaxDuration) {
        end();
        return None;
    }
    const float dx = point.x - m_start.x;
    const float dy = point.y - m_start.y;
    int code = None;
    // Horizontal wins whatever the vertical offset: (40, -50) gives SwipeRight. Exactly 30 is not
    // enough.
    if (dx > kDistance) {
        code = SwipeRight;
    } else if (dx < -kDistance) {
        code = SwipeLeft;
    } else if (dy > kDistance) {
        code = SwipeDown;
    } else if (dy < -kDistance) {
        code = SwipeUp;
    }
    if (code != None) {
        // Clearing the start keeps later moves of the same touch from reporting again.
        end();
    }
    return code;
}

void KXSwipeGesture::end()
{
    m_start = sg::SGPoint();
    m_startTime = 0.0;
    m_tracking = false;
}
