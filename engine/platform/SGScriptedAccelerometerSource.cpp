/*
 * Keeps one sample that the caller sets and hands a copy to each reader, whether or not updates
 * are running.
 */
#include "engine/platform/SGScriptedAccelerometerSource.h"

namespace sg {

void SGScriptedAccelerometerSource::startUpdates() {
    m_updating = true;
    ++m_startCount;
}

bool SGScriptedAccelerometerSource::latestSample(SGAcceleration* out) {
    // Counted before the checks, so failed reads count too.
    ++m_readCount;
    if (!m_hasSample || !out) {
        return false;
    }
    *out = m_sample;
    return true;
}

void SGScriptedAccelerometerSource::setSample(double x, double y, double z, double timestamp) {
    m_sample.x = x;
    m_sample.y = y;
    m_sample.z = z;
    m_sample.timestamp = timestamp;
    m_hasSample = true;
}

} // namespace sg
