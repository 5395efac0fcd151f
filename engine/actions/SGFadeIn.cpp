/*
 * Writes an opacity computed from progress alone, so the target's own opacity is ignored: one at
 * 200 drops to 2 at progress 0.01.
 */
#include "engine/actions/SGFadeIn.h"

#include "engine/actions/SGFadeOut.h"
#include "engine/nodes/SGNode.h"
#include "engine/nodes/SGRGBAProtocol.h"
#include "engine/base/SGZone.h"

namespace sg {

SGFadeIn* SGFadeIn::create(float duration) {
    auto* action = new SGFadeIn();
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

SGObject* SGFadeIn::copyWithZone(SGZone* zone) {
    SGFadeIn* copy = zone && zone->copyObject ? static_cast<SGFadeIn*>(zone->copyObject) : new SGFadeIn();
    SGZone inner(copy);
    SGActionInterval::copyWithZone(&inner);
    return copy;
}

void SGFadeIn::update(float progress) {
    // The cast finds the colour interface at run time. Progress must stay within 0 to 1 to fit
    // uint8_t; 0.5 gives 127.5, stored as 127.
    if (auto* rgba = dynamic_cast<SGRGBAProtocol*>(m_target)) {
        rgba->setOpacity(static_cast<uint8_t>(255.0f * progress));
    }
}

SGActionInterval* SGFadeIn::reverse() {
    return SGFadeOut::create(m_duration);
}

} // namespace sg
