/*
 * Turns frame times into a progress from 0 to 1 and passes it to update, which subclasses fill in.
 * Starting an action again rewinds it.
 */
#include "engine/actions/SGActionInterval.h"

#include "engine/base/SGZone.h"

#include <algorithm>
#include <cfloat>

namespace sg {

bool SGActionInterval::initWithDuration(float duration) {
    setDuration(duration);
    m_elapsed = 0.0f;
    m_firstTick = true;
    return true;
}

SGObject* SGActionInterval::copyWithZone(SGZone* zone) {
    SGActionInterval* copy = nullptr;
    if (zone && zone->copyObject) {
        copy = static_cast<SGActionInterval*>(zone->copyObject);
    } else {
        copy = new SGActionInterval();
    }
    // The inner zone carries the new object up to the base classes, so they fill in this copy
    // instead of allocating their own.
    SGZone inner(copy);
    SGFiniteTimeAction::copyWithZone(&inner);
    // The copy starts from zero, even when the source is half way through.
    copy->initWithDuration(m_duration);
    return copy;
}

bool SGActionInterval::isDone() {
    return m_elapsed >= m_duration;
}

void SGActionInterval::startWithTarget(SGNode* target) {
    SGFiniteTimeAction::startWithTarget(target);
    m_elapsed = 0.0f;
    m_firstTick = true;
}

void SGActionInterval::step(float dt) {
    if (m_firstTick) {
        m_firstTick = false;
        m_elapsed = 0.0f;
    } else {
        m_elapsed += dt;
    }
    // With a duration of 2 and steps of 0.5, progress runs 0, 0.25, 0.5, 0.75, 1, so the fifth
    // step finishes. The lower bound on the divisor prevents a division by zero.
    float progress = m_elapsed / std::max(m_duration, FLT_EPSILON);
    update(std::max(0.0f, std::min(1.0f, progress)));
}

SGActionInterval* SGActionInterval::reverse() {
    return nullptr;
}

} // namespace sg
