#pragma once

namespace sg {

class SGAccelerometerDelegate;

// The director's accelerometer: forwards registrations to the shared platform dispatcher.
// One delegate at a time; the delegate is not owned.
class SGAccelerometer {
public:
    // Registers the delegate in place of any previous one; null unregisters.
    void setDelegate(SGAccelerometerDelegate* delegate);
    // Passed to the dispatcher, which keeps its 1/30 s rate.
    void setAccelerometerInterval(double seconds);
};

} // namespace sg
