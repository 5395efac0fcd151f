#include "audio/music/AXAudioInterruptTarget.h"

#include "audio/music/AXAudioInterruptTargetGroup.h"

AXAudioInterruptTarget::~AXAudioInterruptTarget()
{
    // A copy: leaving a group edits the list.
    const std::vector<AXAudioInterruptTargetGroup*> groups = m_groups;
    for (AXAudioInterruptTargetGroup* group : groups) {
        group->removeAudioInterruptTarget(this);
    }
}
