/*
 * Fades from whatever opacity the target has when the action starts, so startWithTarget() must run
 * before update().
 */
#include "engine/actions/SGFadeTo.h"

#include "engine/nodes/SGNode.h"
#include "engine/nodes/SGRGBAProtocol.h"
#include "engine/base/SGZone.h"

namespace sg {

SGFadeTo* SGFadeTo::create(float duration, uint8_t opacity) {
    auto* action = new SGFadeTo();
    action->initWithDuration(duration, opacity);
    action->autorelease();
    return action;
}

bool SGFadeTo::initWithDuration(float duration, uint8_t opacity) {
    SGActionInterval::initWithDuration(duration);
    m_toOpacity = opacity;
    return true;
}

SGObject* SGFadeTo::copyWithZone(SGZone* zone) {
    SGFadeTo* copy = zone && zone->copyObject ? static_cast<SGFadeTo*>(zone->copyObject) : new SGFadeTo();
    SGZone inner(copy);
    SGActionInterval::copyWithZone(&inner);
    // The base copy does not know m_toOpacity, so it is set here; m_fromOpacity is left for the
    // copy's own start.
    copy->initWithDuration(m_duration, m_toOpacity);
    return copy;
}

void SGFadeTo::startWithTarget(SGNode* target) {
    SGActionInterval::startWithTarget(target);
    if (auto* rgba = dynamic_cast<SGRGBAProtocol*>(target)) {
        // Read again on each start: a second run under SGRepeat begins where the first ended and
        // so holds still.
        m_fromOpacity = rgba->getOpacity();
    }
}

void SGFadeTo::update(float progress) {
    if (auto* rgba = dynamic_cast<SGRGBAProtocol*>(m_target)) {
        // The difference may be negative, so fading down works: 200 to 100 at progress 0.25 gives
        // 175.
        const float value = m_fromOpacity + (static_cast<float>(m_toOpacity) - m_fromOpacity) * progress;
        rgba->setOpacity(static_cast<uint8_t>(value));
    }
}

} // namespace sg
