#pragma once

#include "engine/base/SGObject.h"

#include <climits>

namespace sg {

class SGScheduler;

// Member function of a target called by a timer with the time since its previous firing.
using SGTimerSelector = void (SGObject::*)(float);

// Casts a member function of any SGObject subclass to a timer selector.
#define SG_TIMER_SELECTOR(method) static_cast<::sg::SGTimerSelector>(&method)

// Repeat value meaning "fire until unscheduled" (UINT_MAX - 1, not UINT_MAX).
constexpr unsigned int kSGRepeatForever = UINT_MAX - 1;

// One scheduled member-function call of a target, with interval, repeat count and first delay.
// The target is not retained: the scheduler's timer record holds it.
class SGTimer : public SGObject {
public:
    SGTimer() = default;
    ~SGTimer() override = default;

    // Sets up a timer whose clock starts at its first update; scheduler is the one that removes it
    // once its repeats are used up.
    bool initWithTarget(SGObject* target, SGTimerSelector selector, float interval, unsigned int repeat,
                        float delay, SGScheduler* scheduler);

    // Advances the clock by dt and fires when due; the first call after scheduling only starts the clock.
    void update(float dt) override;

    float getInterval() const { return m_interval; }
    void setInterval(float interval) { m_interval = interval; }
    SGTimerSelector getSelector() const { return m_selector; }
    SGObject* getTarget() const { return m_target; }
    unsigned int getTimesExecuted() const { return m_timesExecuted; }

private:
    SGObject* m_target = nullptr;
    float m_elapsed = -1.0f;
    bool m_runForever = false;
    bool m_useDelay = false;
    unsigned int m_timesExecuted = 0;
    unsigned int m_repeat = 0;
    float m_delay = 0.0f;
    float m_interval = 0.0f;
    SGTimerSelector m_selector = nullptr;
    SGScheduler* m_scheduler = nullptr;
};

} // namespace sg
