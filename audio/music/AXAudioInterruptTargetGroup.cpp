/*
 * Keeps each membership on both sides, in the group's m_children and the target's m_groups, so
 * that whichever is destroyed first can unlink itself from the other. Flag changes are stored,
 * then handed to the members one by one.
 */
#include "audio/music/AXAudioInterruptTargetGroup.h"

#include <algorithm>

AXAudioInterruptTargetGroup::AXAudioInterruptTargetGroup()
{
    m_children.reserve(kInitialCapacity);
}

AXAudioInterruptTargetGroup::~AXAudioInterruptTargetGroup()
{
    // Only the back links need clearing here; the base destructor then takes this group out of any
    // groups it belongs to.
    for (AXAudioInterruptTarget* child : m_children) {
        auto& groups = child->m_groups;
        groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
    }
}

void AXAudioInterruptTargetGroup::addAudioInterruptTarget(AXAudioInterruptTarget* target)
{
    // A group that held itself would recurse without end in setMute.
    if (!target || target == this || std::find(m_children.begin(), m_children.end(), target) != m_children.end()) {
        return;
    }
    // The member follows the group's settings from now on.
    target->setMute(m_mute);
    target->setEnabled(m_enabled);
    m_children.push_back(target);
    target->m_groups.push_back(this);
}

void AXAudioInterruptTargetGroup::removeAudioInterruptTarget(AXAudioInterruptTarget* target)
{
    // The target is dereferenced only once found, so null or a stranger is harmless.
    const auto found = std::find(m_children.begin(), m_children.end(), target);
    if (found == m_children.end()) {
        return;
    }
    m_children.erase(found);
    auto& groups = target->m_groups;
    groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
}

void AXAudioInterruptTargetGroup::setMute(bool mute)
{
    // Stored first, so a member added during the loop, and thus absent from the copy, still takes
    // the new value.
    m_mute = mute;
    // A copy: a member may leave the group (or be destroyed) while it is told.
    const std::vector<AXAudioInterruptTarget*> children = m_children;
    for (AXAudioInterruptTarget* child : children) {
        // The live list is asked again before each call, because a pointer in the copy may by now
        // belong to a destroyed member.
        if (std::find(m_children.begin(), m_children.end(), child) != m_children.end()) {
            child->setMute(mute);
        }
    }
}

void AXAudioInterruptTargetGroup::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Copied and rechecked for the same reason as in setMute.
    const std::vector<AXAudioInterruptTarget*> children = m_children;
    for (AXAudioInterruptTarget* child : children) {
        if (std::find(m_children.begin(), m_children.end(), child) != m_children.end()) {
            child->setEnabled(enabled);
        }
    }
}
