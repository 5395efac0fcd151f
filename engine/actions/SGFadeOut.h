#pragma once

#include "engine/actions/SGActionInterval.h"

namespace sg {

// Lowers the target's opacity from 255 to 0 over the duration: opacity = truncate(255 x (1 - t)).
// A target without colour and opacity is left alone.
class SGFadeOut : public SGActionInterval {
public:
    SGFadeOut() = default;
    ~SGFadeOut() override = default;

    // Autoreleased.
    static SGFadeOut* create(float duration);

    SGObject* copyWithZone(SGZone* zone) override;
    void update(float progress) override;
    // An SGFadeIn of the same duration, autoreleased.
    SGActionInterval* reverse() override;
};

} // namespace sg
