/*
 * Passes both arguments to the base handler and adds no state.
 */
#include "engine/input/SGStandardTouchHandler.h"

namespace sg {

SGStandardTouchHandler::SGStandardTouchHandler(SGTouchDelegate* delegate, int priority)
    : SGTouchHandler(delegate, priority) {}

} // namespace sg
