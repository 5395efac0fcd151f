#include "engine/DrawCallCounter.h"

namespace sg {

unsigned long drawCallCounter = 0;

} // namespace sg
