#pragma once

#include "engine/actions/SGFiniteTimeAction.h"

namespace sg {

// A timed action: step accumulates the elapsed time (the first step's dt is not counted) and calls
// update with elapsed / duration clamped to 0-1; done once elapsed reaches the duration.
class SGActionInterval : public SGFiniteTimeAction {
public:
    SGActionInterval() = default;
    ~SGActionInterval() override = default;

    // Duration (0 stored as FLT_EPSILON), elapsed 0, first tick pending.
    bool initWithDuration(float duration);

    SGObject* copyWithZone(SGZone* zone) override;
    bool isDone() override;
    void startWithTarget(SGNode* target) override;
    void step(float dt) override;
    // The opposite action, autoreleased; none for the base.
    virtual SGActionInterval* reverse();

    float getElapsed() const { return m_elapsed; }

protected:
    float m_elapsed = 0.0f;
    bool m_firstTick = true;
};

} // namespace sg
