#pragma once

#include <cstdint>

#include "engine/actions/SGActionInterval.h"

namespace sg {

// Moves the target's opacity from its value at the start to a target opacity over the duration:
// opacity = truncate(start + (to - start) x t). A target without colour and opacity is left alone.
class SGFadeTo : public SGActionInterval {
public:
    SGFadeTo() = default;
    ~SGFadeTo() override = default;

    // Autoreleased.
    static SGFadeTo* create(float duration, uint8_t opacity);
    using SGActionInterval::initWithDuration;
    bool initWithDuration(float duration, uint8_t opacity);

    SGObject* copyWithZone(SGZone* zone) override;
    // Records the target's opacity as the start.
    void startWithTarget(SGNode* target) override;
    void update(float progress) override;

    uint8_t getToOpacity() const { return m_toOpacity; }

protected:
    uint8_t m_toOpacity = 0;
    uint8_t m_fromOpacity = 0;
};

} // namespace sg
