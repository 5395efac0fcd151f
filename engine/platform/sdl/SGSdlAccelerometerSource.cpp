/*
 * Supplies accelerometer readings in units of gravity from an SDL sensor or, failing that, from a
 * game controller with an accelerometer. startUpdates() opens the first usable device,
 * latestSample() polls it, and stopUpdates() closes it. The SDL subsystems start with the first
 * opening and stay up until the destructor.
 */
#include "engine/platform/sdl/SGSdlAccelerometerSource.h"

#include <SDL.h>

namespace sg {

namespace {

// SDL gives m/s² and counts a device at rest as accelerating away from the ground. Dividing by
// standard gravity and negating makes the result point along the pull: 9.80665 becomes -1.
void toGravityUnits(const float* data, Uint64 timestampMicroseconds, SGAcceleration* out) {
    out->x = -static_cast<double>(data[0]) / SDL_STANDARD_GRAVITY;
    out->y = -static_cast<double>(data[1]) / SDL_STANDARD_GRAVITY;
    out->z = -static_cast<double>(data[2]) / SDL_STANDARD_GRAVITY;
    // Seconds either way: 2500000 microseconds from the device or, when it gives no time, 2500
    // milliseconds of SDL ticks both become 2.5.
    out->timestamp = timestampMicroseconds != 0 ? static_cast<double>(timestampMicroseconds) / 1e6
                                                : static_cast<double>(SDL_GetTicks64()) / 1e3;
}

} // namespace

SGSdlAccelerometerSource::~SGSdlAccelerometerSource() {
    // Devices must be closed before their subsystems are shut down.
    closeDevice();
    if (m_subsystems != 0) {
        SDL_QuitSubSystem(m_subsystems);
    }
}

void SGSdlAccelerometerSource::startUpdates() {
    // A repeated start does not search again, so a device connected later is found only after
    // stopUpdates() and a new start.
    if (m_updating) {
        return;
    }
    m_updating = true;
    openDevice();
}

void SGSdlAccelerometerSource::stopUpdates() {
    m_updating = false;
    closeDevice();
}

void SGSdlAccelerometerSource::openDevice() {
    // Each flag is kept only if its subsystem started, so the destructor quits just those.
    if (m_subsystems == 0) {
        if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
            m_subsystems |= SDL_INIT_SENSOR;
        }
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            m_subsystems |= SDL_INIT_GAMECONTROLLER;
        }
    }
    if ((m_subsystems & SDL_INIT_SENSOR) != 0) {
        // Stops at the first accelerometer that opens; one that fails leaves m_sensor null and the
        // search goes on.
        for (int i = 0; i < SDL_NumSensors() && !m_sensor; ++i) {
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
                m_sensor = SDL_SensorOpen(i);
            }
        }
    }
    if (!m_sensor && (m_subsystems & SDL_INIT_GAMECONTROLLER) != 0) {
        for (int i = 0; i < SDL_NumJoysticks() && !m_controller; ++i) {
            if (!SDL_IsGameController(i)) {
                continue;
            }
            SDL_GameController* controller = SDL_GameControllerOpen(i);
            // A controller delivers sensor data only once the sensor is enabled. One that lacks it
            // or refuses is closed again.
            if (controller && SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL) &&
                SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_ACCEL, SDL_TRUE) == 0) {
                m_controller = controller;
            } else if (controller) {
                SDL_GameControllerClose(controller);
            }
        }
    }
}

void SGSdlAccelerometerSource::closeDevice() {
    if (m_sensor) {
        SDL_SensorClose(m_sensor);
        m_sensor = nullptr;
    }
    if (m_controller) {
        SDL_GameControllerSetSensorEnabled(m_controller, SDL_SENSOR_ACCEL, SDL_FALSE);
        SDL_GameControllerClose(m_controller);
        m_controller = nullptr;
    }
}

// On false, out is left unchanged.
bool SGSdlAccelerometerSource::latestSample(SGAcceleration* out) {
    if (!m_updating || !out) {
        return false;
    }
    float data[3] = {0.0f, 0.0f, 0.0f};
    Uint64 timestamp = 0;
    if (m_sensor) {
        // Refreshes the readings here, so a sample does not depend on the event loop having run.
        SDL_SensorUpdate();
        if (SDL_SensorGetDataWithTimestamp(m_sensor, &timestamp, data, 3) != 0) {
            return false;
        }
    } else if (m_controller) {
        SDL_GameControllerUpdate();
        if (SDL_GameControllerGetSensorDataWithTimestamp(m_controller, SDL_SENSOR_ACCEL, &timestamp, data, 3) !=
            0) {
            return false;
        }
    } else {
        return false;
    }
    toGravityUnits(data, timestamp, out);
    return true;
}

} // namespace sg
