/*
 * Turns poll() calls into fixed-rate sensor reads and hands each one, rotated to the screen, to a
 * single delegate. Control runs from pollShared() or poll() through the timer check into sample(),
 * which asks the current source for its latest value. m_updating records whether the source should
 * run, apart from the timer's own flags, so a source swapped in later is started or left idle to
 * match.
 */
#include "engine/input/AccelerometerDispatcher.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/input/SGAccelerometerDelegate.h"
#include "engine/platform/SGAccelerometerSource.h"
#include "engine/platform/SGInterfaceOrientation.h"
#include "engine/platform/SGScriptedAccelerometerSource.h"
#include "engine/platform/sdl/SGSdlAccelerometerSource.h"
#include "engine/base/SGLog.h"

namespace sg {

namespace {

// Slack for clock values that land on a tick boundary up to rounding.
constexpr double kTickTolerance = 1e-9;

AccelerometerDispatcher* g_shared = nullptr;

void log(const char* text) {
    SGLog::line(stdout, "", text);
}

} // namespace

AccelerometerDispatcher* AccelerometerDispatcher::sharedAccelerometerDispather() {
    log("sharedAccelerometerDispather:");
    if (!g_shared) {
        g_shared = new AccelerometerDispatcher(std::make_unique<SGSdlAccelerometerSource>());
    }
    return g_shared;
}

void AccelerometerDispatcher::pollShared(double now) {
    if (g_shared) {
        g_shared->poll(now);
    }
}

AccelerometerDispatcher::AccelerometerDispatcher(std::unique_ptr<SGAccelerometerSource> source) {
    setSampleSource(std::move(source));
    // The flag was still false inside setSampleSource(), so the source has not been started yet.
    m_updating = true;
    m_motionManager->startUpdates();
}

AccelerometerDispatcher::~AccelerometerDispatcher() {
    // Destroying a separately built dispatcher must leave the shared one reachable.
    if (g_shared == this) {
        g_shared = nullptr;
    }
}

void AccelerometerDispatcher::setSampleSource(std::unique_ptr<SGAccelerometerSource> source) {
    if (!source) {
        source = std::make_unique<SGScriptedAccelerometerSource>();
    }
    // Null only during the constructor's call; later the old source is stopped before the
    // assignment destroys it.
    if (m_motionManager) {
        m_motionManager->stopUpdates();
    }
    m_motionManager = std::move(source);
    m_motionManager->setUpdateInterval(kUpdateInterval);
    if (m_updating) {
        m_motionManager->startUpdates();
    }
}

void AccelerometerDispatcher::addDelegate(SGAccelerometerDelegate* delegate) {
    m_delegate = delegate;
    if (delegate) {
        m_updating = true;
        m_motionManager->startUpdates();
        if (!m_timerRunning) {
            m_timerRunning = true;
            // A restarted timer takes its origin from the next poll, so time spent stopped does
            // not count as missed ticks.
            m_timerAnchored = false;
        }
    } else {
        m_updating = false;
        m_motionManager->stopUpdates();
        m_timerRunning = false;
    }
}

void AccelerometerDispatcher::setAccelerometerInterval(double) {
    log("setAccelerometerInterval:");
}

void AccelerometerDispatcher::poll(double now) {
    if (!m_timerRunning) {
        return;
    }
    if (!m_timerAnchored) {
        m_timerAnchored = true;
        m_timerOrigin = now;
        m_nextFire = now + kUpdateInterval;
        return;
    }
    if (now + kTickTolerance < m_nextFire) {
        return;
    }
    // The next boundary after now, on the grid set by the origin.
    const double ticks = std::floor((now + kTickTolerance - m_timerOrigin) / kUpdateInterval) + 1.0;
    // Counting from the origin keeps late polls from shifting the grid. With origin 10.0, a poll
    // at 10.11 gives floor(3.3) + 1 = 4, so the next tick is due at about 10.133 and the three
    // boundaries passed bring one sample.
    m_nextFire = m_timerOrigin + ticks * kUpdateInterval;
    sample();
}

void AccelerometerDispatcher::sample() {
    SGAcceleration raw;
    if (!m_motionManager->latestSample(&raw)) {
        raw = SGAcceleration();
    }
    if (!m_delegate) {
        return;
    }
    m_acceleration.timestamp = raw.timestamp;
    m_acceleration.z = raw.z;
    // For raw x = 0.2 and y = 0.9, LandscapeLeft gives (-0.9, 0.2), LandscapeRight (0.9, -0.2) and
    // upside down (-0.2, -0.9).
    switch (currentInterfaceOrientation()) {
    case SGInterfaceOrientation::PortraitUpsideDown:
        m_acceleration.x = -raw.x;
        m_acceleration.y = -raw.y;
        break;
    case SGInterfaceOrientation::LandscapeLeft:
        m_acceleration.x = -raw.y;
        m_acceleration.y = raw.x;
        break;
    case SGInterfaceOrientation::LandscapeRight:
        m_acceleration.x = raw.y;
        m_acceleration.y = -raw.x;
        break;
    default:
        m_acceleration.x = raw.x;
        m_acceleration.y = raw.y;
        break;
    }
    m_delegate->didAccelerate(&m_acceleration);
}

} // namespace sg
