#pragma once

#include "engine/base/SGAcceleration.h"

namespace sg {

// Receiver of accelerometer samples, on the main thread, about 30 times per second.
class SGAccelerometerDelegate {
public:
    virtual ~SGAccelerometerDelegate() = default;

    // The sample is valid only for the duration of the call.
    virtual void didAccelerate(SGAcceleration* acceleration) { (void)acceleration; }
};

} // namespace sg
