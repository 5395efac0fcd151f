/*
 * Runs an update pass over two kinds of registration, per-frame entries in three linked lists and
 * timers grouped by target, and then the functions posted to the main thread. Two hash tables
 * keyed by the target pointer find a registration without walking the lists, and their records
 * hold the retained target. Callbacks may schedule and unschedule during the pass: per-frame
 * entries are then marked and freed near its end, while the running timer and the record being
 * visited are kept until the loop has finished with them.
 */
#include "engine/scheduling/SGScheduler.h"

#include "engine/base/RawObjectArray.h"

#include <uthash.h>
#include <utlist.h>

#include <cstdlib>

namespace sg {

// Node of the negative, zero or positive per-frame list.
struct SGSchedulerListEntry {
    SGSchedulerListEntry* prev;
    SGSchedulerListEntry* next;
    // Not retained here; the update record holds the reference, so both must be freed together.
    SGObject* target;
    int priority;
    bool paused;
    // Set instead of freeing the entry while a pass runs; scheduling the target again clears it.
    bool markedForDeletion;
};

// One per per-frame target: which list holds its entry; owns the target reference.
struct SGSchedulerUpdateRecord {
    // Address of the list's head pointer, since deleting the first entry has to change the head.
    SGSchedulerListEntry** list;
    SGSchedulerListEntry* entry;
    SGObject* target;
    UT_hash_handle hh;
};

// One per target with timers, iterated in creation order; owns the target reference.
struct SGSchedulerTimerRecord {
    RawObjectArray* timers;
    SGObject* target;
    // Position of the running loop in timers; unscheduleSelector moves it back when a timer at or
    // before it goes.
    int timerIndex;
    // Set while that timer's update runs, null otherwise.
    SGTimer* currentTimer;
    // True once the running timer has been removed and given an extra reference, which update
    // releases.
    bool currentTimerSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

constexpr unsigned int kTimerArrayCapacity = 10;
constexpr std::size_t kQueueReserve = 30;

SGTimer* timerAt(const SGSchedulerTimerRecord* record, unsigned int index) {
    return static_cast<SGTimer*>(record->timers->items[index]);
}

// A per-frame entry not yet in any list.
SGSchedulerListEntry* newListEntry(SGObject* target, int priority, bool paused) {
    auto* entry = static_cast<SGSchedulerListEntry*>(std::calloc(1, sizeof(SGSchedulerListEntry)));
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    entry->markedForDeletion = false;
    return entry;
}

// Records that entry, in list, is the target's; the record retains the target.
void addUpdateRecord(SGSchedulerUpdateRecord*& records, SGSchedulerListEntry** list, SGSchedulerListEntry* entry) {
    auto* record = static_cast<SGSchedulerUpdateRecord*>(std::calloc(1, sizeof(SGSchedulerUpdateRecord)));
    record->target = entry->target;
    record->target->retain();
    record->list = list;
    record->entry = entry;
    // The macro may assign a new table head, which is why records is passed by reference.
    HASH_ADD_PTR(records, target, record);
}

// Pauses or resumes the target's timers and its per-frame update, where it has them.
void setTargetPaused(SGSchedulerTimerRecord* timerRecords, SGSchedulerUpdateRecord* updateRecords, SGObject* target,
                     bool paused) {
    if (!target) {
        return;
    }
    SGSchedulerTimerRecord* timers = nullptr;
    HASH_FIND_PTR(timerRecords, &target, timers);
    if (timers) {
        timers->paused = paused;
    }
    SGSchedulerUpdateRecord* update = nullptr;
    HASH_FIND_PTR(updateRecords, &target, update);
    if (update) {
        update->entry->paused = paused;
    }
}

} // namespace

SGScheduler::SGScheduler() {
    m_mainThreadQueue.reserve(kQueueReserve);
}

SGScheduler::~SGScheduler() {
    // Drop every record; queued functions that never ran are discarded.
    SGSchedulerTimerRecord* record = nullptr;
    SGSchedulerTimerRecord* nextRecord = nullptr;
    HASH_ITER(hh, m_timerRecords, record, nextRecord) {
        removeTimerRecord(record);
    }
    SGSchedulerListEntry** heads[] = {&m_updatesNegList, &m_updates0List, &m_updatesPosList};
    for (SGSchedulerListEntry** head : heads) {
        SGSchedulerListEntry* entry = nullptr;
        SGSchedulerListEntry* tmp = nullptr;
        DL_FOREACH_SAFE(*head, entry, tmp) {
            removeUpdateRecord(entry);
        }
    }
}

// A new timer goes to the end of the target's array. When one of the target's own timers adds it,
// the running loop can still reach it in the same pass, but its first update merely starts its
// clock.
void SGScheduler::scheduleSelector(SGTimerSelector selector, SGObject* target, float interval,
                                   unsigned int repeat, float delay, bool paused) {
    if (!selector || !target) {
        return;
    }
    SGSchedulerTimerRecord* record = nullptr;
    HASH_FIND_PTR(m_timerRecords, &target, record);
    if (!record) {
        record = static_cast<SGSchedulerTimerRecord*>(std::calloc(1, sizeof(SGSchedulerTimerRecord)));
        record->target = target;
        target->retain();
        record->paused = paused;
        HASH_ADD_PTR(m_timerRecords, target, record);
    }
    if (!record->timers) {
        record->timers = RawObjectArray::create(kTimerArrayCapacity);
    } else {
        for (unsigned int i = 0; i < record->timers->count; ++i) {
            SGTimer* timer = timerAt(record, i);
            if (timer->getSelector() == selector) {
                // The elapsed time, repeat count and delay of the existing timer carry on
                // unchanged.
                timer->setInterval(interval);
                return;
            }
        }
    }
    SGTimer* timer = new SGTimer();
    timer->initWithTarget(target, selector, interval, repeat, delay, this);
    record->timers->appendObjectWithResize(timer);
    timer->release();
}

void SGScheduler::scheduleSelector(SGTimerSelector selector, SGObject* target, float interval, bool paused) {
    scheduleSelector(selector, target, interval, kSGRepeatForever, 0.0f, paused);
}

void SGScheduler::unscheduleSelector(SGTimerSelector selector, SGObject* target) {
    if (!selector || !target) {
        return;
    }
    SGSchedulerTimerRecord* record = nullptr;
    HASH_FIND_PTR(m_timerRecords, &target, record);
    if (!record || !record->timers) {
        return;
    }
    for (unsigned int i = 0; i < record->timers->count; ++i) {
        SGTimer* timer = timerAt(record, i);
        if (timer->getSelector() != selector) {
            continue;
        }
        // Removing the running timer from the array could destroy it while its update is still on
        // the stack.
        if (timer == record->currentTimer && !record->currentTimerSalvaged) {
            // The pass releases it once the running call returns.
            timer->retain();
            record->currentTimerSalvaged = true;
        }
        record->timers->removeObjectAtIndex(i, true);
        // Keeps the running loop in step with the shifted array. With timers A, B, C and B running
        // at index 1, removing A leaves B, C and index 0, so the loop's increment leads to C at 1.
        // Otherwise C would be skipped.
        if (record->timerIndex >= static_cast<int>(i)) {
            record->timerIndex--;
        }
        if (record->timers->count == 0) {
            // The pass still reads the record it is visiting, so freeing it is left to update.
            if (m_currentTarget == record) {
                m_currentTargetSalvaged = true;
            } else {
                removeTimerRecord(record);
            }
        }
        return;
    }
}

void SGScheduler::priorityIn(SGSchedulerListEntry** list, SGObject* target, int priority, bool paused) {
    SGSchedulerListEntry* entry = newListEntry(target, priority, paused);
    SGSchedulerListEntry* position = nullptr;
    // Stops at the first entry with a strictly larger priority, so equal priorities keep their
    // registration order. Adding -5 to a list of -5, -2 puts it between the two: -5 < -5 fails and
    // -5 < -2 holds.
    for (SGSchedulerListEntry* it = *list; it; it = it->next) {
        if (priority < it->priority) {
            position = it;
            break;
        }
    }
    if (position) {
        DL_PREPEND_ELEM(*list, position, entry);
    } else {
        DL_APPEND(*list, entry);
    }
    addUpdateRecord(m_updateRecords, list, entry);
}

void SGScheduler::appendIn(SGSchedulerListEntry** list, SGObject* target, bool paused) {
    SGSchedulerListEntry* entry = newListEntry(target, 0, paused);
    DL_APPEND(*list, entry);
    addUpdateRecord(m_updateRecords, list, entry);
}

void SGScheduler::scheduleUpdateForTarget(SGObject* target, int priority, bool paused) {
    if (!target) {
        return;
    }
    SGSchedulerUpdateRecord* record = nullptr;
    HASH_FIND_PTR(m_updateRecords, &target, record);
    if (record) {
        record->entry->paused = paused;
        record->entry->markedForDeletion = false;
        return;
    }
    if (priority == 0) {
        appendIn(&m_updates0List, target, paused);
    } else if (priority < 0) {
        priorityIn(&m_updatesNegList, target, priority, paused);
    } else {
        priorityIn(&m_updatesPosList, target, priority, paused);
    }
}

void SGScheduler::removeUpdateRecord(SGSchedulerListEntry* entry) {
    SGSchedulerUpdateRecord* record = nullptr;
    HASH_FIND_PTR(m_updateRecords, &entry->target, record);
    if (!record) {
        return;
    }
    DL_DELETE(*record->list, record->entry);
    std::free(record->entry);
    // Copied out first, because the record that holds it is freed before the release.
    SGObject* target = record->target;
    HASH_DEL(m_updateRecords, record);
    std::free(record);
    // Last, as this may destroy the target.
    target->release();
}

void SGScheduler::unscheduleUpdateForTarget(const SGObject* target) {
    if (!target) {
        return;
    }
    SGSchedulerUpdateRecord* record = nullptr;
    HASH_FIND_PTR(m_updateRecords, &target, record);
    if (!record) {
        return;
    }
    // The pass holds pointers into the lists, and freeing the entry it will visit next would break
    // the walk.
    if (m_updateLocked) {
        record->entry->markedForDeletion = true;
    } else {
        removeUpdateRecord(record->entry);
    }
}

void SGScheduler::removeTimerRecord(SGSchedulerTimerRecord* record) {
    RawObjectArray::destroy(&record->timers);
    SGObject* target = record->target;
    HASH_DEL(m_timerRecords, record);
    std::free(record);
    // Last, as this may destroy the target.
    target->release();
}

void SGScheduler::unscheduleAllForTarget(SGObject* target) {
    if (!target) {
        return;
    }
    SGSchedulerTimerRecord* record = nullptr;
    HASH_FIND_PTR(m_timerRecords, &target, record);
    if (record) {
        // As in unscheduleSelector, the running timer needs its own reference before the array
        // lets go of it.
        if (record->timers && record->timers->containsObject(record->currentTimer) &&
            !record->currentTimerSalvaged) {
            record->currentTimer->retain();
            record->currentTimerSalvaged = true;
        }
        if (record->timers) {
            record->timers->removeAllObjects();
        }
        if (m_currentTarget == record) {
            m_currentTargetSalvaged = true;
        } else {
            removeTimerRecord(record);
        }
    }
    unscheduleUpdateForTarget(target);
}

void SGScheduler::pauseTarget(SGObject* target) {
    setTargetPaused(m_timerRecords, m_updateRecords, target, true);
}

void SGScheduler::resumeTarget(SGObject* target) {
    setTargetPaused(m_timerRecords, m_updateRecords, target, false);
}

void SGScheduler::postToMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_mainThreadQueue.push_back(std::move(fn));
}

void SGScheduler::update(float dt) {
    // From here until the marked entries are swept, unscheduling a per-frame update marks its
    // entry and frees nothing.
    m_updateLocked = true;
    if (m_timeScale != 1.0f) {
        dt *= m_timeScale;
    }

    // Per-frame updates: negative, zero, then positive priorities. Removals only mark entries,
    // so the remembered next entry stays valid.
    SGSchedulerListEntry** heads[] = {&m_updatesNegList, &m_updates0List, &m_updatesPosList};
    for (SGSchedulerListEntry** head : heads) {
        SGSchedulerListEntry* entry = nullptr;
        SGSchedulerListEntry* tmp = nullptr;
        DL_FOREACH_SAFE(*head, entry, tmp) {
            // The mark is tested here too, so a target unscheduled before its turn is not updated
            // any more.
            if (!entry->paused && !entry->markedForDeletion) {
                entry->target->update(dt);
            }
        }
    }

    // Timers, target by target in creation order.
    for (SGSchedulerTimerRecord* record = m_timerRecords; record;) {
        // Tells the unschedule methods which record is in use, so that they flag it and do not
        // free it.
        m_currentTarget = record;
        m_currentTargetSalvaged = false;
        // Tested once per record: a timer that pauses its own target does not hold back the
        // target's remaining timers in this pass.
        if (!record->paused) {
            for (record->timerIndex = 0; record->timerIndex < static_cast<int>(record->timers->count);
                 ++record->timerIndex) {
                record->currentTimer = timerAt(record, static_cast<unsigned int>(record->timerIndex));
                record->currentTimerSalvaged = false;
                record->currentTimer->update(dt);
                if (record->currentTimerSalvaged) {
                    record->currentTimer->release();
                }
                record->currentTimer = nullptr;
            }
        }
        // Read after the callbacks, which may have removed or added the following record, and
        // before this record can be freed.
        SGSchedulerTimerRecord* next = static_cast<SGSchedulerTimerRecord*>(record->hh.next);
        // The count is tested as well, because a callback may unschedule everything and then
        // schedule a timer again, and the record must then stay.
        if (m_currentTargetSalvaged && record->timers->count == 0) {
            removeTimerRecord(record);
        }
        record = next;
    }
    // A removed record must not stay reachable through the current-target pointer.
    m_currentTarget = nullptr;

    // Entries marked during the pass.
    for (SGSchedulerListEntry** head : heads) {
        SGSchedulerListEntry* entry = nullptr;
        SGSchedulerListEntry* tmp = nullptr;
        DL_FOREACH_SAFE(*head, entry, tmp) {
            if (entry->markedForDeletion) {
                removeUpdateRecord(entry);
            }
        }
    }

    // Unlocked before the queued functions run, so a per-frame update they unschedule is removed
    // at once.
    m_updateLocked = false;
    m_currentTarget = nullptr;

    // Functions queued from other threads: taken out under the lock, run outside it.
    std::vector<std::function<void()>> queued;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (!m_mainThreadQueue.empty()) {
            // Swapping keeps the lock short. A function posted by one of these functions lands in
            // the new queue and runs in the next pass.
            queued.swap(m_mainThreadQueue);
            m_mainThreadQueue.reserve(kQueueReserve);
        }
    }
    // No lock is held here, as a function calling postToMainThread would otherwise wait for a
    // mutex its own thread holds.
    for (auto& fn : queued) {
        fn();
    }
}

} // namespace sg
