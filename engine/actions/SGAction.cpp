/*
 * Supplies the defaults of an action that does nothing and is done at once, so the manager drops a
 * bare one after its first step.
 */
#include "engine/actions/SGAction.h"

#include "engine/base/SGZone.h"

namespace sg {

SGObject* SGAction::copyWithZone(SGZone* zone) {
    SGAction* copy = nullptr;
    if (zone && zone->copyObject) {
        copy = static_cast<SGAction*>(zone->copyObject);
    } else {
        copy = new SGAction();
    }
    copy->m_tag = m_tag;
    return copy;
}

void SGAction::update(float) {}

bool SGAction::isDone() {
    return true;
}

void SGAction::startWithTarget(SGNode* target) {
    m_startTarget = target;
    m_target = target;
}

// The start target is kept because SGActionManager::removeAction finds the record through it after
// stop.
void SGAction::stop() {
    m_target = nullptr;
}

void SGAction::step(float) {}

} // namespace sg
