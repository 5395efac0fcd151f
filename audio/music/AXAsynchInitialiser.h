#pragma once

namespace sg {
class SGScheduler;
}

// The work of initAsynchronously's thread: main makes the shared audio manager, whose ready
// notification then goes through the given scheduler's main-thread queue (at once without one).
class AXAsynchInitialiser {
public:
    explicit AXAsynchInitialiser(sg::SGScheduler* scheduler)
        : m_scheduler(scheduler)
    {
    }

    void main() const;

private:
    sg::SGScheduler* m_scheduler;
};
