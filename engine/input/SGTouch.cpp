/*
 * Stores touch points in view coordinates and converts them through the director on each read, so
 * results follow the director's current conversion.
 */
#include "engine/input/SGTouch.h"

#include "engine/director/SGDirector.h"

namespace sg {

SGTouch::SGTouch() : m_id(0), m_startPointCaptured(false) {}

void SGTouch::setTouchInfo(int id, float x, float y) {
    m_id = id;
    // The old point has to be saved before x and y overwrite it.
    m_prevPoint = m_point;
    m_point.x = x;
    m_point.y = y;
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        m_startPointCaptured = true;
    }
}

SGPoint SGTouch::getLocation() const {
    return SGDirector::sharedDirector()->convertToGL(m_point);
}

SGPoint SGTouch::getPreviousLocation() const {
    return SGDirector::sharedDirector()->convertToGL(m_prevPoint);
}

} // namespace sg
