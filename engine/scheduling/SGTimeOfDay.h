#pragma once

#include <cstdint>
#include <functional>

#include "engine/scheduling/SGTimeValue.h"

namespace sg {

// The engine's clock. Fills out (when given) with the current time of a monotonic clock with
// microsecond resolution (not the wall clock: only differences are meaningful). Returns 0.
int getTimeOfDay(SGTimeValue* out);

// Replaces the clock behind getTimeOfDay with a source of microseconds (tests drive time with it);
// an empty function restores the monotonic clock. Main thread only.
void setTimeOfDaySource(std::function<int64_t()> microseconds);

} // namespace sg
