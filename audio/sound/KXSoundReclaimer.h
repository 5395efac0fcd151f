#pragma once

#include "engine/base/SGObject.h"

class KXSound;

// Deletes one-shot sounds that can never finish: refused or idless plays, and effects whose audio
// id the engine forgot (stopped by muting, or undecodable). Runs as a per-frame update while such
// sounds may exist. Main thread only.
class KXSoundReclaimer : public sg::SGObject {
public:
    static KXSoundReclaimer* shared();
    // Schedules the sweep on the director's scheduler.
    void wake();
    void update(float dt) override;

private:
    KXSoundReclaimer() = default;
    bool m_scheduled = false;
};
