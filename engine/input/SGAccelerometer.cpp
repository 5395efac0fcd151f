/*
 * Both calls go through the logging accessor, so the first use of either creates the shared
 * dispatcher and its SDL source.
 */
#include "engine/input/SGAccelerometer.h"

#include "engine/input/AccelerometerDispatcher.h"

namespace sg {

void SGAccelerometer::setDelegate(SGAccelerometerDelegate* delegate) {
    AccelerometerDispatcher::sharedAccelerometerDispather()->addDelegate(delegate);
}

void SGAccelerometer::setAccelerometerInterval(double seconds) {
    AccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(seconds);
}

} // namespace sg
