/*
 * Stores an action's duration and carries it into copies, filling the object a subclass passes in
 * the zone.
 */
#include "engine/actions/SGFiniteTimeAction.h"

#include "engine/base/SGZone.h"

#include <cfloat>

namespace sg {

SGObject* SGFiniteTimeAction::copyWithZone(SGZone* zone) {
    SGFiniteTimeAction* copy = nullptr;
    if (zone && zone->copyObject) {
        copy = static_cast<SGFiniteTimeAction*>(zone->copyObject);
    } else {
        copy = new SGFiniteTimeAction();
    }
    SGZone inner(copy);
    SGAction::copyWithZone(&inner);
    copy->setDuration(m_duration);
    return copy;
}

void SGFiniteTimeAction::setDuration(float duration) {
    // Keeps zero out of divisions by a duration, such as those in SGRepeat; negative values pass
    // through unchanged.
    m_duration = duration == 0.0f ? FLT_EPSILON : duration;
}

} // namespace sg
