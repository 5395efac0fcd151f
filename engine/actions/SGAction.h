#pragma once

#include "engine/base/SGObject.h"

namespace sg {

class SGNode;

// Tag of an action nobody tagged.
constexpr int kSGActionTagInvalid = -1;

// Base of everything that changes a node over time. Bound to a target node by startWithTarget,
// advanced by step and asked isDone once per frame by the action manager. Targets are not retained.
class SGAction : public SGObject {
public:
    SGAction() = default;
    ~SGAction() override = default;

    // A copy (owned by the caller) with the same tag; fills zone->copyObject when one is given.
    SGObject* copyWithZone(SGZone* zone) override;
    // Applies the progress (0 to 1); nothing in the base.
    void update(float progress) override;
    // True in the base.
    virtual bool isDone();
    // Start target = target = node.
    virtual void startWithTarget(SGNode* target);
    // Target = none.
    virtual void stop();
    // Advances by dt seconds; nothing in the base.
    virtual void step(float dt);

    SGNode* getTarget() const { return m_target; }
    void setTarget(SGNode* target) { m_target = target; }
    // The node the action was last started with; stays after stop.
    SGNode* getStartTarget() const { return m_startTarget; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    SGNode* m_startTarget = nullptr;
    SGNode* m_target = nullptr;
    int m_tag = kSGActionTagInvalid;
};

} // namespace sg
