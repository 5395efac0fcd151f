/*
 * Runs a property modifier as a timed engine action, handing the progress of each update to
 * modify. The modifier is shared, so it lives as long as an action holds it.
 */
#include "audio/music/AXPropertyModifierAction.h"

#include "audio/music/AXPropertyModifier.h"
#include "engine/base/SGZone.h"

AXPropertyModifierAction* AXPropertyModifierAction::create(float duration, std::shared_ptr<AXPropertyModifier> modifier)
{
    auto* action = new AXPropertyModifierAction();
    action->initWithDuration(duration, std::move(modifier));
    action->autorelease();
    return action;
}

bool AXPropertyModifierAction::initWithDuration(float duration, std::shared_ptr<AXPropertyModifier> modifier)
{
    sg::SGActionInterval::initWithDuration(duration);
    m_modifier = std::move(modifier);
    return true;
}

sg::SGObject* AXPropertyModifierAction::copyWithZone(sg::SGZone* zone)
{
    // An object already in the zone is filled in instead of a new one, which lets a derived class
    // supply its own copy.
    auto* copy = zone && zone->copyObject ? static_cast<AXPropertyModifierAction*>(zone->copyObject)
                                          : new AXPropertyModifierAction();
    sg::SGZone inner(copy);
    sg::SGActionInterval::copyWithZone(&inner);
    // The copy shares the modifier rather than cloning it, so both actions move the same target.
    copy->initWithDuration(m_duration, m_modifier);
    return copy;
}

void AXPropertyModifierAction::update(float progress)
{
    if (m_modifier) {
        m_modifier->modify(progress);
    }
}
