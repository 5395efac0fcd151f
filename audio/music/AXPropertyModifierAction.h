#pragma once

#include <memory>

#include "engine/actions/SGActionInterval.h"

class AXPropertyModifier;

// Runs a property modifier (a fader) over a duration on the engine's action manager: every step
// calls modify with the action's progress, the last one with 1 (the end value, then the target's stop
// action when the modifier asks for it). Run it on any node (a bare one will do) with
// SGActionManager::addAction. The modifier is shared with
// copies of the action; its target must outlive the running action.
class AXPropertyModifierAction : public sg::SGActionInterval {
public:
    // Autoreleased.
    static AXPropertyModifierAction* create(float duration, std::shared_ptr<AXPropertyModifier> modifier);
    using sg::SGActionInterval::initWithDuration;
    bool initWithDuration(float duration, std::shared_ptr<AXPropertyModifier> modifier);

    sg::SGObject* copyWithZone(sg::SGZone* zone) override;
    void update(float progress) override;

    AXPropertyModifier* modifier() const { return m_modifier.get(); }

private:
    std::shared_ptr<AXPropertyModifier> m_modifier;
};
