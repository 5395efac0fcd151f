/*
 * Maps one 0 to 1 progress onto several runs of an inner action. startWithTarget() resets the
 * count and the first boundary, update() moves both forward as runs end, and isDone() looks at the
 * count rather than at elapsed time. The inner action must be set before any of these run.
 */
#include "engine/actions/SGRepeat.h"

#include "engine/base/SGZone.h"

#include <cmath>

namespace sg {

SGRepeat::~SGRepeat() {
    if (m_innerAction) {
        m_innerAction->release();
    }
}

SGRepeat* SGRepeat::create(SGFiniteTimeAction* action, unsigned int times) {
    SGRepeat* repeat = new SGRepeat();
    if (!repeat->initWithAction(action, times)) {
        repeat->release();
        return nullptr;
    }
    repeat->autorelease();
    return repeat;
}

bool SGRepeat::initWithAction(SGFiniteTimeAction* action, unsigned int times) {
    if (!action) {
        return false;
    }
    initWithDuration(action->getDuration() * static_cast<float>(times));
    m_times = times;
    // Retaining before releasing keeps the action alive when it is the one already held.
    action->retain();
    if (m_innerAction) {
        m_innerAction->release();
    }
    m_innerAction = action;
    m_total = 0;
    return true;
}

SGObject* SGRepeat::copyWithZone(SGZone* zone) {
    SGRepeat* copy = nullptr;
    if (zone && zone->copyObject) {
        copy = static_cast<SGRepeat*>(zone->copyObject);
    } else {
        copy = new SGRepeat();
    }
    SGZone inner(copy);
    SGActionInterval::copyWithZone(&inner);
    auto* innerCopy = static_cast<SGFiniteTimeAction*>(m_innerAction->copy());
    copy->initWithAction(innerCopy, m_times);
    // initWithAction() took its own reference, so the one from copy() is given up here.
    innerCopy->release();
    return copy;
}

void SGRepeat::startWithTarget(SGNode* target) {
    m_total = 0;
    m_nextBoundary = m_innerAction->getDuration() / m_duration;
    SGActionInterval::startWithTarget(target);
    m_innerAction->startWithTarget(target);
}

// m_nextBoundary is the overall progress at which the current run ends. With 3 runs of 2 seconds,
// share is 1/3; going from 0.3 to 0.4 passes 0.333, so run one is finished and run two gets (0.4 -
// 0.333) / 0.333 = 0.2.
void SGRepeat::update(float progress) {
    const float share = m_innerAction->getDuration() / m_duration;
    if (progress >= m_nextBoundary) {
        // Loops because one long frame may pass several boundaries; each passed run still gets its
        // final update(1.0f) before the restart.
        while (progress > m_nextBoundary && m_total < m_times) {
            m_innerAction->update(1.0f);
            m_total++;
            m_innerAction->stop();
            m_innerAction->startWithTarget(m_target);
            m_nextBoundary += share;
        }
        // The loop's test is strict, so a last boundary equal to 1.0 is not passed there and the
        // final run is counted here.
        if (progress >= 1.0f && m_total < m_times) {
            m_total++;
        }
        if (m_total == m_times) {
            m_innerAction->update(1.0f);
            m_innerAction->stop();
        } else {
            // Progress into the current repetition, in the inner action's own 0-1 scale.
            m_innerAction->update((progress - (m_nextBoundary - share)) / share);
        }
    } else {
        // Inside a run: 3 runs at progress 0.5 give 1.5, so the inner progress is 0.5.
        m_innerAction->update(std::fmod(progress * static_cast<float>(m_times), 1.0f));
    }
}

bool SGRepeat::isDone() {
    return m_total == m_times;
}

void SGRepeat::stop() {
    m_innerAction->stop();
    SGActionInterval::stop();
}

SGActionInterval* SGRepeat::reverse() {
    auto* inner = dynamic_cast<SGActionInterval*>(m_innerAction);
    SGActionInterval* reversed = inner ? inner->reverse() : nullptr;
    if (!reversed) {
        return nullptr;
    }
    return SGRepeat::create(reversed, m_times);
}

} // namespace sg
