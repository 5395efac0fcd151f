#pragma once

#include "engine/actions/SGActionInterval.h"

namespace sg {

// Restarts its inner action whenever it ends, carrying the overshoot into the next run; never done.
// The inner action is retained.
class SGRepeatForever : public SGActionInterval {
public:
    SGRepeatForever() = default;
    ~SGRepeatForever() override;

    // Autoreleased; null when action is null.
    static SGRepeatForever* create(SGActionInterval* action);
    bool initWithAction(SGActionInterval* action);

    SGObject* copyWithZone(SGZone* zone) override;
    void startWithTarget(SGNode* target) override;
    void step(float dt) override;
    bool isDone() override;
    // Repeats the reversed inner action forever; none when the inner action has no reverse.
    SGActionInterval* reverse() override;

    SGActionInterval* getInnerAction() const { return m_innerAction; }

private:
    SGActionInterval* m_innerAction = nullptr;
};

} // namespace sg
