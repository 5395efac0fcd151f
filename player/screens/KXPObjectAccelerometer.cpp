/*
 * Turns accelerometer samples into character movement, by the model the single instance holds at
 * that moment. The constructor makes the object current and hooks it to the engine, which then
 * calls didAccelerate for the samples. From there a sample takes one of three paths through the
 * current input controller: a target point, a relative move, or a lean. Samples without a tilt
 * model or a controller change nothing.
 */
#include "player/screens/KXPObjectAccelerometer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "description/models/KXModelChoices.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelObjectAccelerometer.h"
#include "engine/director/SGDirector.h"
#include "engine/input/SGAccelerometer.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPObjectAssetCharacter.h"

namespace {

// Set by the constructor and cleared by the destructor; it holds no reference of its own.
KXPObjectAccelerometer* g_currentAccelerometer = nullptr;

// A coordinate of the absolute style, worked out in double precision, as a float: beyond the float
// range it is the farthest float on its side (the character holds its target within reach of its
// body), never a conversion out of range; not a number stays one and is not taken.
float designCoordinate(double value)
{
    if (std::isnan(value)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    const double most = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -most, most));
}

void setAccelerometerDelegate(sg::SGAccelerometerDelegate* delegate)
{
    sg::SGAccelerometer* accelerometer = sg::SGDirector::sharedDirector()->getAccelerometer();
    if (accelerometer != nullptr) {
        accelerometer->setDelegate(delegate);
    } else {
        sg::SGAccelerometer().setDelegate(delegate);
    }
}

} // namespace

KXPObjectAccelerometer::KXPObjectAccelerometer()
{
    g_currentAccelerometer = this;
    setAccelerometerDelegate(this);
}

KXPObjectAccelerometer::~KXPObjectAccelerometer()
{
    setAccelerometerDelegate(nullptr);
    // Only the current instance clears the pointer, so destroying an older one leaves its
    // successor in place.
    if (g_currentAccelerometer == this) {
        g_currentAccelerometer = nullptr;
    }
    m_model.reset();
}

KXPObjectAccelerometer* KXPObjectAccelerometer::shared()
{
    if (g_currentAccelerometer == nullptr) {
        // The constructor has already stored the object as current, so nothing is assigned here;
        // the reference from new is kept until purge gives it up.
        auto* made = new KXPObjectAccelerometer();
        made->init();
    }
    return g_currentAccelerometer;
}

KXPObjectAccelerometer* KXPObjectAccelerometer::existing()
{
    return g_currentAccelerometer;
}

void KXPObjectAccelerometer::purge()
{
    if (g_currentAccelerometer != nullptr) {
        // The pointer is not cleared here but in the destructor, so the instance stays current as
        // long as someone else retains it.
        g_currentAccelerometer->release();
    }
}

void KXPObjectAccelerometer::clearCurrentModel()
{
    if (g_currentAccelerometer != nullptr) {
        g_currentAccelerometer->initWithModel(nullptr);
    }
}

std::shared_ptr<KXModelObjectAccelerometer> KXPObjectAccelerometer::tiltModel() const
{
    // Null for a missing model and for a model of another kind alike, so callers need one test for
    // both.
    return std::dynamic_pointer_cast<KXModelObjectAccelerometer>(m_model);
}

float KXPObjectAccelerometer::sensitivity() const
{
    const std::shared_ptr<KXModelObjectAccelerometer> model = tiltModel();
    return model ? model->sensitivity() : 0.0f;
}

void KXPObjectAccelerometer::didAccelerate(sg::SGAcceleration* acceleration)
{
    const std::shared_ptr<KXModelObjectAccelerometer> model = tiltModel();
    if (!model || acceleration == nullptr) {
        return;
    }
    KXPInputController* controller = KXPInputController::current();
    double x = acceleration->x;
    double y = acceleration->y;
    const std::shared_ptr<KXModelGeneralSettings> settings = KXModelGeneralSettings::shared();

    if (model->movesCharacters()) {
        const KXAccelerometerSettings::ActiveAxes axes = KXAccelerometerSettings::activeAxesFromText(model->activeAxes());
        // The axis that is switched off reads as level; with other settings both axes count. In
        // the absolute style a level axis puts the target at the middle of the design area.
        if (axes == KXAccelerometerSettings::ActiveAxes::kActiveAxeX) {
            y = 0.0;
        } else if (axes == KXAccelerometerSettings::ActiveAxes::kActiveAxeY) {
            x = 0.0;
        }
        const double s = sensitivity();
        if (controller == nullptr) {
            return;
        }
        if (m_absoluteControl) {
            const sg::SGSize design = settings ? settings->designSize() : sg::SGSize();
            const double w = design.width;
            const double h = design.height;
            // Level tilt is the centre, and sensitivity scales the distance from it. With a width
            // of 480 and sensitivity 1, x = 0.5 gives 0.5 * 240 + 240 = 360 and x = -1 gives 0;
            // sensitivity 2 with x = 1 gives 720, beyond the area, as nothing limits the point to
            // it.
            const sg::SGPoint target(designCoordinate(x * (w / 2.0) * s + w / 2.0),
                                     designCoordinate(y * (h / 2.0) * s + h / 2.0));
            for (KXPObjectAssetCharacter* character : controller->characterList()) {
                character->setMoveTarget(target);
            }
        } else {
            controller->moveCharacters(sg::SGPoint(static_cast<float>(x * s), static_cast<float>(y * s)));
        }
        return;
    }

    if (!settings || settings->orientation() != KXBaseModelGeneralSettings::OrientationLandscape ||
        controller == nullptr) {
        return;
    }
    // The lean grows with sideways tilt and is full from half a unit on: x = 0.25 gives 0.5, while
    // x = 0.5 and x = 0.9 both give 1. The sign only picks the side below, and exactly 0 takes the
    // left branch with strength 0.
    const float multiplier = static_cast<float>(std::clamp(std::fabs(x) * 2.0, 0.0, 1.0));
    for (KXPObjectAssetCharacter* character : controller->characterList()) {
        character->setLeanMultiplier(multiplier);
        if (x > 0.0) {
            character->startLeanRight();
            character->stopLeanLeft();
        } else {
            character->startLeanLeft();
            character->stopLeanRight();
        }
    }
}
