#pragma once

#include <memory>

#include "engine/base/SGAcceleration.h"

namespace sg {

class SGAccelerometerDelegate;
class SGAccelerometerSource;

// Reads the motion sensor every 1/30 s while a delegate is registered, turns each sample into the
// screen's frame by the current interface orientation and hands it to the delegate. The timer is
// driven by poll(), which the frame loop calls once per frame with the current time. Main thread only.
class AccelerometerDispatcher {
public:
    static constexpr double kUpdateInterval = 1.0 / 30.0;

    // The shared dispatcher with the SDL sensor source, created on first use. Every call logs
    // "sharedAccelerometerDispather:", so per-frame callers use pollShared() instead.
    static AccelerometerDispatcher* sharedAccelerometerDispather();
    // Polls the shared dispatcher if it exists; never creates it, never logs.
    static void pollShared(double now);

    // A dispatcher over the given source (null: a source that never has a sample); sets the source's
    // interval to 1/30 s and starts its updates.
    explicit AccelerometerDispatcher(std::unique_ptr<SGAccelerometerSource> source);
    ~AccelerometerDispatcher();

    // A delegate replaces the previous one, starts the sensor updates and the timer (a running timer
    // keeps running); null unregisters, stops the updates and the timer. The delegate is not owned.
    void addDelegate(SGAccelerometerDelegate* delegate);
    // Only logs "setAccelerometerInterval:"; the rate stays 1/30 s.
    void setAccelerometerInterval(double seconds);
    // Timer step: the first poll after the timer starts sets its origin; from then on a sample is
    // delivered each time a 1/30 s boundary has been passed (one sample per poll at most; missed
    // boundaries are skipped). now is in seconds of any monotonic clock.
    void poll(double now);

    // Replaces the sensor source; the new one gets the 1/30 s interval and runs when updates are on.
    void setSampleSource(std::unique_ptr<SGAccelerometerSource> source);
    SGAccelerometerSource* getSampleSource() const { return m_motionManager.get(); }
    SGAccelerometerDelegate* getDelegate() const { return m_delegate; }
    bool isTimerRunning() const { return m_timerRunning; }

private:
    AccelerometerDispatcher(const AccelerometerDispatcher&) = delete;
    AccelerometerDispatcher& operator=(const AccelerometerDispatcher&) = delete;

    // One timer tick: read, re-orient, deliver.
    void sample();

    SGAcceleration m_acceleration;
    std::unique_ptr<SGAccelerometerSource> m_motionManager;
    SGAccelerometerDelegate* m_delegate = nullptr;
    bool m_updating = false;
    bool m_timerRunning = false;
    bool m_timerAnchored = false;
    double m_timerOrigin = 0.0;
    double m_nextFire = 0.0;
};

} // namespace sg
