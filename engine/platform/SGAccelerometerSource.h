#pragma once

#include "engine/base/SGAcceleration.h"

namespace sg {

// A motion sensor: a source of acceleration samples in units of gravity, in the device's own frame
// (x to the right of the upright device, y to its top edge, z out of the screen; a device lying face
// up reads about (0, 0, -1)).
class SGAccelerometerSource {
public:
    virtual ~SGAccelerometerSource() = default;

    virtual void setUpdateInterval(double seconds) = 0;
    virtual double getUpdateInterval() const = 0;
    // Starting again while running is harmless.
    virtual void startUpdates() = 0;
    virtual void stopUpdates() = 0;
    virtual bool isUpdating() const = 0;
    // The most recent sample; false (out untouched) when there is none, e.g. without a sensor.
    virtual bool latestSample(SGAcceleration* out) = 0;
};

} // namespace sg
