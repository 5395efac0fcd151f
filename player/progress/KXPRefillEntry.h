#pragma once

#include <cstdint>

// A running refill timer of one inventory item: started at startTime (seconds since the epoch),
// yields one item after durationSeconds while the count is below maximum.
struct KXPRefillEntry {
    std::int64_t startTime = 0;
    std::int32_t durationSeconds = 0;
    std::uint32_t itemId = 0;
    std::int32_t maximum = 0;
};
