#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sg {
namespace experimental {

// The waits of a streaming thread between its passes, counted: a wait begins once a pass is done
// (the buffers as full as they will be until the source plays on or a request comes) and ends at a
// request or when its poll runs out. Kept under the mutex the thread waits with; the counts let a
// watcher (the tests) tell that a pass begun after some moment has ended, and whether a request
// woke the thread or it slept its poll out. Nothing steers by them.
class StreamThreadWaits {
public:
    template <typename Woken>
    void wait(std::condition_variable& condition, std::unique_lock<std::mutex>& hold, std::chrono::milliseconds poll,
              Woken woken)
    {
        ++begun;
        if (!condition.wait_for(hold, poll, woken)) {
            ++ranOut;
        }
    }

    // Waits begun, and those that ran their whole poll out with no request.
    std::uint64_t begun = 0;
    std::uint64_t ranOut = 0;
};

} // namespace experimental
} // namespace sg
