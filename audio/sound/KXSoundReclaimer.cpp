/*
 * Deletes one-shot sounds that no finish callback will end. wake() schedules a per-frame update,
 * which checks the one-shots and unschedules itself once none with an audio id is left to watch.
 */
#include "audio/sound/KXSoundReclaimer.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "audio/engine/AudioEngine.h"
#include "audio/sound/KXSound.h"
#include "engine/director/SGDirector.h"
#include "engine/scheduling/SGScheduler.h"

using sg::experimental::AudioEngine;

KXSoundReclaimer* KXSoundReclaimer::shared()
{
    // Lives as long as the process (the scheduler retains it while it is scheduled).
    static KXSoundReclaimer* s_reclaimer = new KXSoundReclaimer();
    return s_reclaimer;
}

void KXSoundReclaimer::wake()
{
    // Keeps repeated wakes from scheduling the target twice.
    if (!m_scheduled) {
        m_scheduled = true;
        sg::SGDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 1, false);
    }
}

void KXSoundReclaimer::update(float /*dt*/)
{
    // Serials are stored beside the pointers because deleting one sound may remove others from the
    // list.
    std::vector<std::pair<KXSound*, std::uint64_t>> sounds;
    for (KXSound* sound : KXSound::liveSounds()) {
        sounds.emplace_back(sound, sound->serial());
    }
    bool watching = false;
    for (const auto& entry : sounds) {
        if (!KXSound::isLive(entry.second)) {
            continue;
        }
        KXSound* sound = entry.first;
        // Playing music has no audio id, so its sound is left to stop().
        if (!sound->deleteWhenFinished || sound == KXSound::currentMusic()) {
            continue;
        }
        const bool refused = sound->m_reclaim && sound->m_audioId == -1;
        // The engine answers -1 for an id it no longer knows, so no callback is due.
        const bool forgotten = sound->m_audioId != -1 && AudioEngine::getState(sound->m_audioId) == -1;
        if (refused || forgotten) {
            sound->deleteWhenFinished = false;
            delete sound;
        } else if (sound->m_audioId != -1) {
            watching = true;
        }
    }
    if (!watching) {
        // Cleared with the unscheduling, so that the next wake() schedules again.
        m_scheduled = false;
        sg::SGDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
    }
}
