/*
 * Adds up elapsed time and fires the selector at most once per update, first after the delay if
 * there is one, then at the interval. When the repeats are used up, the timer has the scheduler
 * remove it.
 */
#include "engine/scheduling/SGTimer.h"

#include "engine/scheduling/SGScheduler.h"

namespace sg {

bool SGTimer::initWithTarget(SGObject* target, SGTimerSelector selector, float interval, unsigned int repeat,
                             float delay, SGScheduler* scheduler) {
    m_target = target;
    m_selector = selector;
    // -1 marks a clock that has not started.
    m_elapsed = -1.0f;
    m_interval = interval;
    m_delay = delay;
    m_useDelay = delay > 0.0f;
    m_repeat = repeat;
    m_runForever = repeat == kSGRepeatForever;
    m_timesExecuted = 0;
    m_scheduler = scheduler;
    return true;
}

void SGTimer::update(float dt) {
    if (m_elapsed == -1.0f) {
        m_elapsed = 0.0f;
        m_timesExecuted = 0;
        return;
    }
    m_elapsed += dt;
    if (m_runForever && !m_useDelay) {
        if (m_elapsed >= m_interval) {
            if (m_target && m_selector) {
                (m_target->*m_selector)(m_elapsed);
            }
            m_elapsed = 0.0f;
        }
        return;
    }
    if (m_useDelay) {
        if (m_elapsed >= m_delay) {
            if (m_target && m_selector) {
                (m_target->*m_selector)(m_elapsed);
            }
            // Time beyond the delay counts towards the next interval: 1.25 elapsed with a delay of
            // 1 leaves 0.25.
            m_elapsed -= m_delay;
            m_timesExecuted += 1;
            m_useDelay = false;
        }
    } else if (m_elapsed >= m_interval) {
        if (m_target && m_selector) {
            (m_target->*m_selector)(m_elapsed);
        }
        m_elapsed = 0.0f;
        m_timesExecuted += 1;
    }
    // The first firing is not counted as a repeat: with m_repeat 2 the timer goes after its third
    // firing.
    if (!m_runForever && m_timesExecuted > m_repeat && m_scheduler) {
        m_scheduler->unscheduleSelector(m_selector, m_target);
    }
}

} // namespace sg
