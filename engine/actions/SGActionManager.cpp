/*
 * Runs the actions of many nodes, keeping one hash record per target with its list of actions.
 * Each update walks the records and steps their actions, removing those that are done. Steps may
 * add or remove actions, even their own, so the pass marks the current record and action as
 * salvaged and postpones freeing them until it no longer uses them. A record lives while its
 * target has actions and holds a reference to that target.
 */
#include "engine/actions/SGActionManager.h"

#include "engine/base/RawObjectArray.h"
#include "engine/actions/SGAction.h"
#include "engine/nodes/SGNode.h"

#include <uthash.h>

#include <cassert>
#include <cstdlib>

namespace sg {

// One per target with actions, iterated in creation order; owns the target reference.
struct SGActionManagerRecord {
    RawObjectArray* actions;
    SGNode* target;
    // Position of the update loop in actions; removals shift it so that no action is skipped.
    int actionIndex;
    SGAction* currentAction;
    // Set when the running action was removed during its own step; the pass then owes it one
    // release.
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

constexpr unsigned int kActionArrayCapacity = 4;

SGAction* actionAt(const SGActionManagerRecord* record, unsigned int index) {
    return static_cast<SGAction*>(record->actions->items[index]);
}

#ifndef NDEBUG
bool isManaged(const SGActionManagerRecord* records, const SGAction* action) {
    for (const SGActionManagerRecord* record = records; record;
         record = static_cast<const SGActionManagerRecord*>(record->hh.next)) {
        if (record->actions && record->actions->containsObject(action)) {
            return true;
        }
    }
    return false;
}
#endif

} // namespace

SGActionManager::~SGActionManager() {
    SGActionManagerRecord* record = nullptr;
    SGActionManagerRecord* next = nullptr;
    // This form of iteration fetches the next record before the body runs, so the current one may
    // be freed.
    HASH_ITER(hh, m_targets, record, next) {
        deleteRecord(record);
    }
}

void SGActionManager::deleteRecord(SGActionManagerRecord* record) {
    RawObjectArray::destroy(&record->actions);
    // Saved first because the record is freed before the target is released.
    SGNode* target = record->target;
    HASH_DEL(m_targets, record);
    std::free(record);
    // Last, as this may destroy the target.
    target->release();
}

void SGActionManager::addAction(SGAction* action, SGNode* target, bool paused) {
    if (!action || !target) {
        return;
    }
    assert(!isManaged(m_targets, action) && "SGActionManager::addAction: the action is already running");
    SGActionManagerRecord* record = nullptr;
    HASH_FIND_PTR(m_targets, &target, record);
    // The paused argument counts only for a new record; a target that already has one keeps its
    // state. The zeroed memory leaves the action list and current action null.
    if (!record) {
        record = static_cast<SGActionManagerRecord*>(std::calloc(1, sizeof(SGActionManagerRecord)));
        record->paused = paused;
        // The target field is the hash key, so it must be set before the record is added to the
        // table.
        record->target = target;
        target->retain();
        HASH_ADD_PTR(m_targets, target, record);
    }
    if (!record->actions) {
        record->actions = RawObjectArray::create(kActionArrayCapacity);
    }
    record->actions->appendObjectWithResize(action);
    action->startWithTarget(target);
}

void SGActionManager::removeActionAtIndex(unsigned int index, SGActionManagerRecord* record) {
    SGAction* action = actionAt(record, index);
    if (action == record->currentAction && !record->currentActionSalvaged) {
        // The pass releases it once its step returns.
        action->retain();
        record->currentActionSalvaged = true;
    }
    record->actions->removeObjectAtIndex(index, true);
    // If the action at index 1 removes the one at index 0, the loop index drops to 0 and its
    // increment brings it back to 1, where the next action now sits.
    if (record->actionIndex >= static_cast<int>(index)) {
        record->actionIndex--;
    }
    if (record->actions->count == 0) {
        // The update loop still reads this record, so an emptied current record is only marked
        // here and deleted at the end of its turn.
        if (m_currentTarget == record) {
            m_currentTargetSalvaged = true;
        } else {
            deleteRecord(record);
        }
    }
}

void SGActionManager::removeAction(SGAction* action) {
    if (!action) {
        return;
    }
    SGNode* target = action->getStartTarget();
    if (!target) {
        return;
    }
    SGActionManagerRecord* record = nullptr;
    HASH_FIND_PTR(m_targets, &target, record);
    if (!record || !record->actions) {
        return;
    }
    unsigned int index = record->actions->indexOfObject(action);
    if (index != RawObjectArray::kNotFound) {
        removeActionAtIndex(index, record);
    }
}

void SGActionManager::removeAllActionsFromTarget(SGNode* target) {
    if (!target) {
        return;
    }
    SGActionManagerRecord* record = nullptr;
    HASH_FIND_PTR(m_targets, &target, record);
    if (!record) {
        return;
    }
    // Emptying the list drops its references, so the action whose step is running needs an extra
    // one to survive until that step returns.
    if (record->actions && record->actions->containsObject(record->currentAction) &&
        !record->currentActionSalvaged) {
        record->currentAction->retain();
        record->currentActionSalvaged = true;
    }
    if (record->actions) {
        record->actions->removeAllObjects();
    }
    if (m_currentTarget == record) {
        m_currentTargetSalvaged = true;
    } else {
        deleteRecord(record);
    }
}

SGAction* SGActionManager::getActionByTag(int tag, SGNode* target) const {
    if (!target) {
        return nullptr;
    }
    SGActionManagerRecord* record = nullptr;
    HASH_FIND_PTR(m_targets, &target, record);
    if (!record || !record->actions) {
        return nullptr;
    }
    for (unsigned int i = 0; i < record->actions->count; ++i) {
        SGAction* action = actionAt(record, i);
        if (action->getTag() == tag) {
            return action;
        }
    }
    return nullptr;
}

// Pausing from within a step does not stop the current round: update tests the flag once per
// target, before its loop, so the target's remaining actions still step in this pass.
void SGActionManager::pauseTarget(SGNode* target) {
    SGActionManagerRecord* record = nullptr;
    HASH_FIND_PTR(m_targets, &target, record);
    if (record) {
        record->paused = true;
    }
}

void SGActionManager::resumeTarget(SGNode* target) {
    SGActionManagerRecord* record = nullptr;
    HASH_FIND_PTR(m_targets, &target, record);
    if (record) {
        record->paused = false;
    }
}

void SGActionManager::update(float dt) {
    for (SGActionManagerRecord* record = m_targets; record;) {
        m_currentTarget = record;
        m_currentTargetSalvaged = false;
        if (!record->paused) {
            // The count is read again each time round, so an action added to this target during
            // the loop is also stepped in this pass.
            for (record->actionIndex = 0; record->actionIndex < static_cast<int>(record->actions->count);
                 ++record->actionIndex) {
                SGAction* action = actionAt(record, static_cast<unsigned int>(record->actionIndex));
                record->currentAction = action;
                record->currentActionSalvaged = false;
                action->step(dt);
                // A removed action is not asked isDone or stopped; only the reference taken at its
                // removal is given back.
                if (record->currentActionSalvaged) {
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    // Not the current action any more, so the removal releases it right away.
                    record->currentAction = nullptr;
                    removeAction(action);
                }
                record->currentAction = nullptr;
            }
        }
        // Read after the steps, since they may have deleted the following record or appended a new
        // one, and before this record can be freed.
        SGActionManagerRecord* next = static_cast<SGActionManagerRecord*>(record->hh.next);
        // The count is checked again because a step may have removed all actions and then added a
        // new one, in which case the record must stay.
        if (m_currentTargetSalvaged && record->actions->count == 0) {
            deleteRecord(record);
        }
        record = next;
    }
    m_currentTarget = nullptr;
}

} // namespace sg
