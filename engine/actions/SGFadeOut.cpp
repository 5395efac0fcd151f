/*
 * Mirrors SGFadeIn with the progress inverted, again ignoring the opacity the target had; each
 * class builds the other in reverse().
 */
#include "engine/actions/SGFadeOut.h"

#include "engine/actions/SGFadeIn.h"
#include "engine/nodes/SGNode.h"
#include "engine/nodes/SGRGBAProtocol.h"
#include "engine/base/SGZone.h"

namespace sg {

SGFadeOut* SGFadeOut::create(float duration) {
    auto* action = new SGFadeOut();
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

SGObject* SGFadeOut::copyWithZone(SGZone* zone) {
    SGFadeOut* copy = zone && zone->copyObject ? static_cast<SGFadeOut*>(zone->copyObject) : new SGFadeOut();
    SGZone inner(copy);
    SGActionInterval::copyWithZone(&inner);
    return copy;
}

void SGFadeOut::update(float progress) {
    if (auto* rgba = dynamic_cast<SGRGBAProtocol*>(m_target)) {
        // Progress 0.25 gives 255 x 0.75 = 191.25, stored as 191. Progress outside 0 to 1 would
        // leave the range of uint8_t.
        rgba->setOpacity(static_cast<uint8_t>(255.0f * (1.0f - progress)));
    }
}

SGActionInterval* SGFadeOut::reverse() {
    return SGFadeIn::create(m_duration);
}

} // namespace sg
