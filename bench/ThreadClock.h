#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

// The CPU time of the calling thread, so that the figures hold on a busy machine.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock, duration>;
    static time_point now()
    {
        timespec at{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
        return time_point(duration(static_cast<std::int64_t>(at.tv_sec) * 1000000000 + at.tv_nsec));
    }
};
