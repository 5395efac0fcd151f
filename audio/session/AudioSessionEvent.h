#pragma once

namespace sg {
namespace experimental {

// What the audio session tells its observers.
struct AudioSessionEvent {
    enum Kind { Interruption, WillResignActive, DidBecomeActive, WillTerminate };
    // Interruption types; other values are passed on as they are.
    static constexpr int kInterruptionEnded = 0;
    static constexpr int kInterruptionBegan = 1;

    Kind kind = Interruption;
    int interruptionType = kInterruptionBegan;
};

} // namespace experimental
} // namespace sg
