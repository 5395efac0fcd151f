/*
 * Drives an inner action through step() instead of update(), since an endless action has no
 * overall progress. startWithTarget() must come before step(), which restarts the inner action on
 * the stored target. As isDone() stays false, the action ends only when something removes or stops
 * it.
 */
#include "engine/actions/SGRepeatForever.h"

#include "engine/base/SGZone.h"

namespace sg {

SGRepeatForever::~SGRepeatForever() {
    if (m_innerAction) {
        m_innerAction->release();
    }
}

SGRepeatForever* SGRepeatForever::create(SGActionInterval* action) {
    SGRepeatForever* repeat = new SGRepeatForever();
    if (!repeat->initWithAction(action)) {
        repeat->release();
        return nullptr;
    }
    repeat->autorelease();
    return repeat;
}

bool SGRepeatForever::initWithAction(SGActionInterval* action) {
    if (!action) {
        return false;
    }
    // Retain first, so that passing the action already held does not free it.
    action->retain();
    if (m_innerAction) {
        m_innerAction->release();
    }
    m_innerAction = action;
    return true;
}

SGObject* SGRepeatForever::copyWithZone(SGZone* zone) {
    SGRepeatForever* copy = nullptr;
    if (zone && zone->copyObject) {
        copy = static_cast<SGRepeatForever*>(zone->copyObject);
    } else {
        copy = new SGRepeatForever();
    }
    SGZone inner(copy);
    SGActionInterval::copyWithZone(&inner);
    auto* innerCopy = static_cast<SGActionInterval*>(m_innerAction->copy());
    copy->initWithAction(innerCopy);
    // Drops the reference from copy(); the new repeat holds its own.
    innerCopy->release();
    return copy;
}

void SGRepeatForever::startWithTarget(SGNode* target) {
    SGActionInterval::startWithTarget(target);
    m_innerAction->startWithTarget(target);
}

void SGRepeatForever::step(float dt) {
    m_innerAction->step(dt);
    if (m_innerAction->isDone()) {
        // Must be read before the restart begins a new run. An inner action of 1 second that
        // reaches 1.05 passes 0.05 on, so the loop does not drift behind the clock. At most one
        // restart happens per call.
        float overshoot = m_innerAction->getElapsed() - m_innerAction->getDuration();
        m_innerAction->startWithTarget(m_target);
        m_innerAction->step(0.0f);
        m_innerAction->step(overshoot);
    }
}

bool SGRepeatForever::isDone() {
    return false;
}

SGActionInterval* SGRepeatForever::reverse() {
    SGActionInterval* reversed = m_innerAction->reverse();
    if (!reversed) {
        return nullptr;
    }
    return SGRepeatForever::create(reversed);
}

} // namespace sg
