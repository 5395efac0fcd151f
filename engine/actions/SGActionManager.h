#pragma once

#include "engine/base/SGObject.h"

namespace sg {

class SGAction;
class SGNode;
struct SGActionManagerRecord;

// Keeps the running actions per target node and steps them once per frame (as the scheduler's
// per-frame target of lowest priority). Targets and actions are retained while they are here;
// an action removed while it is being stepped is released only after its step returns.
class SGActionManager : public SGObject {
public:
    SGActionManager() = default;
    ~SGActionManager() override;

    // Appends the action to the target's list and starts it. paused applies only when the target has
    // no record yet. The same action must not be added twice (asserted in debug builds).
    void addAction(SGAction* action, SGNode* target, bool paused);
    // Removes the action from the record of its start target; unknown actions do nothing.
    void removeAction(SGAction* action);
    void removeAllActionsFromTarget(SGNode* target);
    // The target's first action with that tag, or null.
    SGAction* getActionByTag(int tag, SGNode* target) const;
    void pauseTarget(SGNode* target);
    void resumeTarget(SGNode* target);

    // Steps every action of every unpaused target, removing the finished ones.
    void update(float dt) override;

private:
    void removeActionAtIndex(unsigned int index, SGActionManagerRecord* record);
    void deleteRecord(SGActionManagerRecord* record);

    SGActionManagerRecord* m_targets = nullptr;
    SGActionManagerRecord* m_currentTarget = nullptr;
    bool m_currentTargetSalvaged = false;
};

} // namespace sg
