#pragma once

#include "engine/platform/SGAccelerometerSource.h"

namespace sg {

// Sample source driven by the caller (tests, tools): the latest sample is whatever was set last.
class SGScriptedAccelerometerSource : public SGAccelerometerSource {
public:
    void setUpdateInterval(double seconds) override { m_interval = seconds; }
    double getUpdateInterval() const override { return m_interval; }
    void startUpdates() override;
    void stopUpdates() override { m_updating = false; }
    bool isUpdating() const override { return m_updating; }
    bool latestSample(SGAcceleration* out) override;

    // The sample every later read returns.
    void setSample(double x, double y, double z, double timestamp);
    // Back to having no sample.
    void clearSample() { m_hasSample = false; }
    // How many times the sample was read and how many times updates were started.
    int getReadCount() const { return m_readCount; }
    int getStartCount() const { return m_startCount; }

private:
    double m_interval = 0.0;
    bool m_updating = false;
    bool m_hasSample = false;
    SGAcceleration m_sample;
    int m_readCount = 0;
    int m_startCount = 0;
};

} // namespace sg
