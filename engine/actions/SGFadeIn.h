#pragma once

#include "engine/actions/SGActionInterval.h"

namespace sg {

// Raises the target's opacity from 0 to 255 over the duration: opacity = truncate(255 x t).
// A target without colour and opacity is left alone.
class SGFadeIn : public SGActionInterval {
public:
    SGFadeIn() = default;
    ~SGFadeIn() override = default;

    // Autoreleased.
    static SGFadeIn* create(float duration);

    SGObject* copyWithZone(SGZone* zone) override;
    void update(float progress) override;
    // An SGFadeOut of the same duration, autoreleased.
    SGActionInterval* reverse() override;
};

} // namespace sg
