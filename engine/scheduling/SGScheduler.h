#pragma once

#include "engine/base/SGObject.h"
#include "engine/scheduling/SGTimer.h"

#include <functional>
#include <mutex>
#include <vector>

namespace sg {

struct SGSchedulerListEntry;
struct SGSchedulerUpdateRecord;
struct SGSchedulerTimerRecord;

// The engine's per-frame update and timer service, plus the queue through which other threads hand
// functions to the main thread. Everything but postToMainThread runs on the main thread.
// Per-frame targets and timer targets are retained while they have entries here.
class SGScheduler : public SGObject {
public:
    SGScheduler();
    ~SGScheduler() override;

    float getTimeScale() const { return m_timeScale; }

    // Schedules a timer; a second call for the same target and selector only changes the interval.
    // paused applies only when the target has no timer record yet.
    void scheduleSelector(SGTimerSelector selector, SGObject* target, float interval, unsigned int repeat,
                          float delay, bool paused);
    // The same, repeating forever without delay.
    void scheduleSelector(SGTimerSelector selector, SGObject* target, float interval, bool paused);
    // Removes that timer of the target; null arguments or an unknown timer do nothing.
    void unscheduleSelector(SGTimerSelector selector, SGObject* target);

    // Registers the target's SGObject::update; for a target already registered only the paused flag
    // is set and a pending removal is cancelled (the priority stays).
    void scheduleUpdateForTarget(SGObject* target, int priority, bool paused);
    // Removes the per-frame update; during the update pass it is only marked and removed at its end.
    void unscheduleUpdateForTarget(const SGObject* target);
    // Removes all timers and the per-frame update of the target.
    void unscheduleAllForTarget(SGObject* target);

    void pauseTarget(SGObject* target);
    void resumeTarget(SGObject* target);

    // Appends fn to the main-thread queue; callable from any thread. Queued functions run on the main
    // thread, in posting order, at the end of the next update pass.
    void postToMainThread(std::function<void()> fn);

    // One pass: per-frame updates by priority, timers, removals, then the main-thread queue.
    void update(float dt) override;

private:
    void priorityIn(SGSchedulerListEntry** list, SGObject* target, int priority, bool paused);
    void appendIn(SGSchedulerListEntry** list, SGObject* target, bool paused);
    void removeUpdateRecord(SGSchedulerListEntry* entry);
    void removeTimerRecord(SGSchedulerTimerRecord* record);

    float m_timeScale = 1.0f;
    SGSchedulerListEntry* m_updatesNegList = nullptr;
    SGSchedulerListEntry* m_updates0List = nullptr;
    SGSchedulerListEntry* m_updatesPosList = nullptr;
    SGSchedulerUpdateRecord* m_updateRecords = nullptr;
    SGSchedulerTimerRecord* m_timerRecords = nullptr;
    SGSchedulerTimerRecord* m_currentTarget = nullptr;
    bool m_currentTargetSalvaged = false;
    bool m_updateLocked = false;
    std::vector<std::function<void()>> m_mainThreadQueue;
    std::mutex m_queueMutex;
};

} // namespace sg
