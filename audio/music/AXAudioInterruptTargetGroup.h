#pragma once

#include <cstddef>
#include <vector>

#include "audio/music/AXAudioInterruptTarget.h"

// Mute and enable fanned out to member targets (sources, long audio sources, the sound engine, other
// groups). A member added takes the group's current mute and enabled flags; setting a flag on the
// group stores it and sets it on every member in the order they were added. Members are not owned: a
// destroyed member leaves the group by itself, and a destroyed group lets its members go. Starts
// unmuted and enabled. Main thread only.
class AXAudioInterruptTargetGroup : public AXAudioInterruptTarget {
public:
    static constexpr std::size_t kInitialCapacity = 32;

    AXAudioInterruptTargetGroup();
    ~AXAudioInterruptTargetGroup() override;

    // A target already in the group, the group itself or null: nothing.
    void addAudioInterruptTarget(AXAudioInterruptTarget* target);
    void removeAudioInterruptTarget(AXAudioInterruptTarget* target);
    const std::vector<AXAudioInterruptTarget*>& children() const { return m_children; }

    bool mute() const override { return m_mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

private:
    bool m_mute = false;
    bool m_enabled = true;
    std::vector<AXAudioInterruptTarget*> m_children;
};
