/*
 * Reads a count of microseconds and splits it into seconds and the rest. The count comes from the
 * replacement source if one is set, else from the steady clock.
 */
#include "engine/scheduling/SGTimeOfDay.h"

#include <chrono>
#include <utility>

namespace sg {

namespace {

std::function<int64_t()>& timeSource() {
    static std::function<int64_t()> source;
    return source;
}

int64_t monotonicMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

int getTimeOfDay(SGTimeValue* out) {
    if (!out) {
        return 0;
    }
    const std::function<int64_t()>& source = timeSource();
    const int64_t now = source ? source() : monotonicMicroseconds();
    // Floor division keeps the microseconds in 0..999999 for times before the epoch too.
    int64_t seconds = now / 1000000;
    int64_t micros = now % 1000000;
    // For -1 the division gives 0 and the remainder -1, which become -1 seconds and 999999
    // microseconds.
    if (micros < 0) {
        micros += 1000000;
        seconds -= 1;
    }
    out->seconds = seconds;
    out->microseconds = static_cast<int32_t>(micros);
    return 0;
}

void setTimeOfDaySource(std::function<int64_t()> microseconds) {
    timeSource() = std::move(microseconds);
}

} // namespace sg
