#pragma once

#include "engine/actions/SGActionInterval.h"

namespace sg {

// Runs an inner action a number of times in a row; its duration is the inner duration x times.
// The inner action is retained.
class SGRepeat : public SGActionInterval {
public:
    SGRepeat() = default;
    ~SGRepeat() override;

    // Autoreleased; null when action is null.
    static SGRepeat* create(SGFiniteTimeAction* action, unsigned int times);
    bool initWithAction(SGFiniteTimeAction* action, unsigned int times);

    SGObject* copyWithZone(SGZone* zone) override;
    void startWithTarget(SGNode* target) override;
    void update(float progress) override;
    bool isDone() override;
    void stop() override;
    // A repeat of the reversed inner action; none when the inner action has no reverse.
    SGActionInterval* reverse() override;

    SGFiniteTimeAction* getInnerAction() const { return m_innerAction; }
    unsigned int getTimes() const { return m_times; }

private:
    unsigned int m_times = 0;
    unsigned int m_total = 0;
    float m_nextBoundary = 0.0f;
    SGFiniteTimeAction* m_innerAction = nullptr;
};

} // namespace sg
