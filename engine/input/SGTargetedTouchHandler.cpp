/*
 * Creates the set of claimed touches with the handler and releases it in the destructor, so the
 * touch dispatcher can use it without a null check.
 */
#include "engine/input/SGTargetedTouchHandler.h"

#include "engine/base/SGSet.h"

namespace sg {

SGTargetedTouchHandler::SGTargetedTouchHandler(SGTouchDelegate* delegate, int priority,
                                               bool swallowsTouches)
    : SGTouchHandler(delegate, priority), m_swallowsTouches(swallowsTouches),
      m_claimedTouches(new SGSet()) {}

SGTargetedTouchHandler::~SGTargetedTouchHandler() {
    m_claimedTouches->release();
}

} // namespace sg
