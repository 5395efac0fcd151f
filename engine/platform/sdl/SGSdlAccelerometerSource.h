#pragma once

#include "engine/platform/SGAccelerometerSource.h"

struct _SDL_Sensor;
struct _SDL_GameController;

namespace sg {

// Accelerometer samples from SDL: the first accelerometer sensor of the machine, else the first game
// controller with an accelerometer; no samples when there is neither. Initialises only SDL's sensor
// and game-controller subsystems, when updates first start; devices are opened on start and closed
// on stop. Main thread only.
class SGSdlAccelerometerSource : public SGAccelerometerSource {
public:
    SGSdlAccelerometerSource() = default;
    ~SGSdlAccelerometerSource() override;
    SGSdlAccelerometerSource(const SGSdlAccelerometerSource&) = delete;
    SGSdlAccelerometerSource& operator=(const SGSdlAccelerometerSource&) = delete;

    void setUpdateInterval(double seconds) override { m_interval = seconds; }
    double getUpdateInterval() const override { return m_interval; }
    void startUpdates() override;
    void stopUpdates() override;
    bool isUpdating() const override { return m_updating; }
    // Reads the device now; SDL's m/s^2 (positive away from the ground) become units of gravity with
    // the sign of SGAccelerometerSource (negative towards the ground).
    bool latestSample(SGAcceleration* out) override;

    // Whether a sensor or controller accelerometer is open.
    bool hasDevice() const { return m_sensor || m_controller; }

private:
    void openDevice();
    void closeDevice();

    double m_interval = 0.0;
    bool m_updating = false;
    unsigned int m_subsystems = 0;
    _SDL_Sensor* m_sensor = nullptr;
    _SDL_GameController* m_controller = nullptr;
};

} // namespace sg
