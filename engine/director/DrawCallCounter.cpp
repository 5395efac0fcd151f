/*
 * Defines the frame's draw-call count, zero until something is drawn.
 */
#include "engine/director/DrawCallCounter.h"

namespace sg {

unsigned long drawCallCounter = 0;

} // namespace sg
