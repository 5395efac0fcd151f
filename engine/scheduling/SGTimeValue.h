#pragma once

#include <cstdint>

namespace sg {

// A time of day: whole seconds and the microseconds within the second (0 to 999999).
struct SGTimeValue {
    int64_t seconds = 0;
    int32_t microseconds = 0;
};

} // namespace sg
