#pragma once

#include <vector>

class AXAudioInterruptTargetGroup;

// What can be muted and disabled as one: the sound engine, its sound sources, the long audio
// sources, the audio manager and interrupt target groups. A target knows the groups it belongs to
// and leaves them when it is destroyed, so a group never holds a destroyed target. Main thread only.
class AXAudioInterruptTarget {
public:
    AXAudioInterruptTarget() = default;
    AXAudioInterruptTarget(const AXAudioInterruptTarget&) = delete;
    AXAudioInterruptTarget& operator=(const AXAudioInterruptTarget&) = delete;
    virtual ~AXAudioInterruptTarget();

    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;

private:
    friend class AXAudioInterruptTargetGroup;
    std::vector<AXAudioInterruptTargetGroup*> m_groups;
};
