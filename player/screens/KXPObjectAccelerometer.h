#pragma once

#include <memory>

#include "engine/input/SGAccelerometerDelegate.h"
#include "player/screens/KXPObjectManipulator.h"

class KXModelObjectAccelerometer;

// The tilt control: a single instance, never on screen, that receives the engine's accelerometer
// samples and, by the model of the screen built last (a screen that places a tilt model hands it
// over while it builds; every screen clears it first), moves the characters of the current input
// controller, drags direct-movement characters to a point of the design area, or leans them.
// Without a model the samples are ignored. Main thread only.
class KXPObjectAccelerometer : public KXPObjectManipulator, public sg::SGAccelerometerDelegate {
public:
    // Becomes the current instance and the delegate of the director's accelerometer.
    KXPObjectAccelerometer();
    // Unregisters, clears the current instance.
    ~KXPObjectAccelerometer() override;

    // The current instance, created on first use.
    static KXPObjectAccelerometer* shared();
    // The current instance or null; never creates one.
    static KXPObjectAccelerometer* existing();
    // Deletes the current instance, if any.
    static void purge();
    // Every screen's first build step: the current instance, if any, drops its model.
    static void clearCurrentModel();

    // The model's "Sensitivity"; 0 without a model or when the model is no tilt model.
    float sensitivity() const override;
    // One sample: x and y are used (see the class comment).
    void didAccelerate(sg::SGAcceleration* acceleration) override;

private:
    std::shared_ptr<KXModelObjectAccelerometer> tiltModel() const;
};
