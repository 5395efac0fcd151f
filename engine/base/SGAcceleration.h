#pragma once

namespace sg {

// One accelerometer sample: acceleration in units of gravity and the sensor's timestamp in seconds.
struct SGAcceleration {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

} // namespace sg
