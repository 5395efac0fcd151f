/*
 * Plays sound models either as engine effects, each known by an audio id, or as the single
 * background music, which has no id and goes through the facade. play() starts an instance;
 * stop(), or the engine's finish callback through onFinished(), brings the sound back to kStopped
 * and deletes it if it is marked. The tables below list the existing sounds without owning them.
 * Since a callback can delete a sound in the middle of a pass, code that returns to a sound later
 * checks its serial before using the pointer.
 */
#include "audio/sound/KXSound.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "audio/engine/AudioEngine.h"
#include "audio/facade/SimpleAudioEngine.h"
#include "audio/sound/KXSoundMuteFlags.h"
#include "audio/sound/KXSoundReclaimer.h"
#include "description/models/resources/KXModelSound.h"

using sg::experimental::AudioEngine;

namespace {
std::vector<KXSound*> s_liveSounds;
// A new sound may get the address of a deleted one, but serials aren't reused, so a lookup here
// tells the two apart.
std::unordered_map<std::uint64_t, KXSound*> s_bySerial;
std::uint64_t s_nextSerial = 1;
KXSound* s_currentMusic = nullptr;

void ignoreFinish(int, const std::string&) {}

// Captures the serial and not the sound, so a callback that arrives after the deletion finds
// nothing and does nothing.
std::function<void(int, const std::string&)> finishCallbackFor(std::uint64_t serial)
{
    return [serial](int audioId, const std::string& path) {
        const auto it = s_bySerial.find(serial);
        if (it != s_bySerial.end()) {
            it->second->onFinished(audioId, path);
        }
    };
}

// (sound, serial) pairs of the sounds on the channel, taken before a pass that may delete some.
std::vector<std::pair<KXSound*, std::uint64_t>> snapshot()
{
    std::vector<std::pair<KXSound*, std::uint64_t>> sounds;
    sounds.reserve(s_liveSounds.size());
    for (KXSound* sound : s_liveSounds) {
        sounds.emplace_back(sound, sound->serial());
    }
    return sounds;
}

std::string pathOf(const std::shared_ptr<KXModelSound>& model)
{
    return model ? model->soundPath() : std::string();
}

// Frees the one-shot sounds still alive when the process ends; defined after the tables above, so
// it goes before them (and after the audio engines' own exit hooks, made later).
struct DetachedSoundsAtExit {
    ~DetachedSoundsAtExit() { KXSound::releaseDetached(); }
} s_detachedSoundsAtExit;
} // namespace

KXSound::KXSound(std::shared_ptr<KXModelSound> model, int channel)
    : m_model(std::move(model)), m_channel(channel), m_serial(s_nextSerial++)
{
    s_liveSounds.push_back(this);
    s_bySerial[m_serial] = this;
}

KXSound::~KXSound()
{
    // Lowered first, or stop() would delete this a second time from inside the destructor.
    deleteWhenFinished = false;
    stop();
    const auto it = std::find(s_liveSounds.begin(), s_liveSounds.end(), this);
    if (it != s_liveSounds.end()) {
        s_liveSounds.erase(it);
    }
    s_bySerial.erase(m_serial);
    if (s_currentMusic == this) {
        s_currentMusic = nullptr;
    }
}

std::vector<KXSound*> KXSound::liveSounds()
{
    return s_liveSounds;
}

KXSound* KXSound::currentMusic()
{
    return s_currentMusic;
}

bool KXSound::isLive(std::uint64_t serial)
{
    return s_bySerial.count(serial) != 0;
}

void KXSound::play(bool loop, bool music)
{
    // A muted call returns before anything is stopped, so an instance already playing goes on. A
    // one-shot isn't deleted here but left to the reclaimer, so the pointer stays valid for the
    // caller.
    if (music ? KXSoundMuteFlags::muteBackground() : KXSoundMuteFlags::muteEffects()) {
        if (deleteWhenFinished) {
            m_reclaim = true;
            scheduleReclaim();
        }
        return;
    }
    // Lowered while instances are swapped, so that a stop or a callback on the way can't delete
    // the sound under this call.
    const bool keep = deleteWhenFinished;
    deleteWhenFinished = false;
    int previousId = -1;
    // Music has no id to cut later, so it is stopped before the restart. An effect only remembers
    // its id: with 7 playing, the new instance may get 8, and then 7 is stopped.
    if (s_currentMusic == this) {
        stop();
    } else {
        previousId = m_audioId;
    }
    if (music) {
        playMusic(loop);
    } else {
        playEffect(loop);
    }
    // The new instance starts before the previous one is cut.
    if (previousId != -1) {
        stopInstance(previousId);
    }
    deleteWhenFinished = keep;
    if (keep && !music) {
        // No id means no finish callback will come, so the reclaimer may delete the sound. It is
        // woken for a valid id too, to notice an instance the engine has dropped.
        m_reclaim = m_audioId == -1;
        scheduleReclaim();
    }
}

void KXSound::playEffect(bool loop)
{
    m_audioId = AudioEngine::play2d(pathOf(m_model), loop, 1.0f, nullptr);
    m_state = kPlaying;
    // A looping effect gets its callback only in finishLoop().
    if (!loop) {
        AudioEngine::setFinishCallback(m_audioId, finishCallbackFor(m_serial));
    }
}

void KXSound::playMusic(bool loop)
{
    // The earlier music's sound may delete itself in this call, so its pointer isn't used
    // afterwards. It is never this sound, because play() has already stopped that case.
    if (s_currentMusic) {
        s_currentMusic->stop();
    }
    if (sgaudio::SimpleAudioEngine* facade = sgaudio::SimpleAudioEngine::sharedEngine()) {
        facade->playBackgroundMusic(pathOf(m_model).c_str(), loop);
    }
    // With no id, the later calls on this sound go to the facade; play() saved the id of an effect
    // it replaces.
    m_audioId = -1;
    m_state = kPlaying;
    s_currentMusic = this;
    m_musicLoop = loop;
}

void KXSound::stopInstance(int audioId)
{
    // The callback is replaced before the stop, so a deliberate stop isn't reported as a finish.
    AudioEngine::setFinishCallback(audioId, ignoreFinish);
    AudioEngine::stop(audioId);
}

void KXSound::stop()
{
    // A one-shot that never started is kStopped too, so it isn't deleted here but by the
    // reclaimer.
    if (m_state == kStopped) {
        return;
    }
    const bool keep = deleteWhenFinished;
    deleteWhenFinished = false;
    if (m_audioId != -1) {
        const int audioId = m_audioId;
        // Cleared first: the engine's stop runs an update pass with other sounds' callbacks.
        m_audioId = -1;
        stopInstance(audioId);
    } else if (s_currentMusic == this) {
        if (sgaudio::SimpleAudioEngine* facade = sgaudio::SimpleAudioEngine::sharedEngine()) {
            facade->stopBackgroundMusic(true);
        }
        s_currentMusic = nullptr;
        m_musicLoop = false;
    }
    m_audioId = -1;
    m_state = kStopped;
    if (keep) {
        // Must stay the last step, as no member may be touched after it; callers must drop their
        // pointer to a marked sound.
        delete this;
    }
}

void KXSound::onFinished(int audioId, const std::string& /*filePath*/)
{
    // A late report for a replaced instance, say 7 when the current id is 8, must not end the new
    // one.
    if (audioId != m_audioId) {
        return;
    }
    m_audioId = -1;
    m_state = kStopped;
    if (deleteWhenFinished) {
        delete this;
    }
}

void KXSound::finishLoop()
{
    if (m_audioId != -1 && AudioEngine::isLoop(m_audioId)) {
        // The callback goes in before looping is turned off, so the end of the last pass can't be
        // missed.
        AudioEngine::setFinishCallback(m_audioId, finishCallbackFor(m_serial));
        AudioEngine::setLoop(m_audioId, false);
    }
}

bool KXSound::isLoop() const
{
    // stop() clears the music's loop flag, so a stopped sound answers false.
    return m_audioId == -1 ? m_musicLoop : AudioEngine::isLoop(m_audioId);
}

void KXSound::setVolume(float volume)
{
    // The volume isn't kept for the next play, which starts an effect at 1.0.
    if (m_state == kStopped) {
        return;
    }
    if (m_audioId != -1) {
        AudioEngine::setVolume(m_audioId, volume);
    } else if (s_currentMusic == this) {
        if (sgaudio::SimpleAudioEngine* facade = sgaudio::SimpleAudioEngine::sharedEngine()) {
            facade->setBackgroundMusicVolume(volume);
        }
    }
}

float KXSound::getVolume() const
{
    if (m_state == kStopped) {
        return 0.0f;
    }
    if (m_audioId != -1) {
        return AudioEngine::getVolume(m_audioId);
    }
    if (s_currentMusic == this) {
        if (sgaudio::SimpleAudioEngine* facade = sgaudio::SimpleAudioEngine::sharedEngine()) {
            return facade->backgroundMusicVolume();
        }
    }
    return 0.0f;
}

void KXSound::pauseAll(int channel)
{
    for (const auto& entry : snapshot()) {
        KXSound* sound = entry.first;
        if (!isLive(entry.second) || !sound->matches(channel) || sound->m_state != kPlaying) {
            continue;
        }
        if (sound->m_audioId != -1) {
            AudioEngine::pause(sound->m_audioId);
        } else if (s_currentMusic == sound) {
            if (sgaudio::SimpleAudioEngine* facade = sgaudio::SimpleAudioEngine::sharedEngine()) {
                facade->pauseBackgroundMusic();
            }
        }
        // Pauses don't nest: a channel 1 sound paused by both pauseAll(0) and pauseAll(1) plays
        // again after one resumeAll(1).
        sound->m_state = kPaused;
    }
}

void KXSound::resumeAll(int channel)
{
    for (const auto& entry : snapshot()) {
        KXSound* sound = entry.first;
        if (!isLive(entry.second) || !sound->matches(channel) || sound->m_state != kPaused) {
            continue;
        }
        if (sound->m_audioId != -1) {
            AudioEngine::resume(sound->m_audioId);
        } else if (s_currentMusic == sound) {
            if (sgaudio::SimpleAudioEngine* facade = sgaudio::SimpleAudioEngine::sharedEngine()) {
                facade->resumeBackgroundMusic();
            }
        }
        sound->m_state = kPlaying;
    }
}

void KXSound::playDetached(const std::shared_ptr<KXModelSound>& model, int channel, bool loop, bool music)
{
    if (!model) {
        return;
    }
    auto* sound = new KXSound(model, channel);
    // Set before play(), which reads it to arrange the reclaim; from here the sound owns itself.
    sound->deleteWhenFinished = true;
    sound->play(loop, music);
}

void KXSound::releaseDetached()
{
    for (const auto& entry : snapshot()) {
        KXSound* sound = entry.first;
        if (!isLive(entry.second) || !sound->deleteWhenFinished) {
            continue;
        }
        // Forgotten rather than stopped: the engines may be gone already, and an instance that
        // still plays finishes into a serial that no longer exists.
        sound->deleteWhenFinished = false;
        sound->m_audioId = -1;
        // Being kStopped makes the destructor's stop() return before it reaches an engine.
        sound->m_state = kStopped;
        if (s_currentMusic == sound) {
            s_currentMusic = nullptr;
        }
        delete sound;
    }
}

void KXSound::stopAll(int channel, bool destroy)
{
    std::vector<std::uint64_t> doomed;
    for (const auto& entry : snapshot()) {
        // A sound deleted by a callback during this pass is never visited.
        if (!isLive(entry.second)) {
            continue;
        }
        KXSound* sound = entry.first;
        if (!sound->matches(channel)) {
            continue;
        }
        // Read before stop(), which deletes a playing or paused one-shot. With destroy, sounds
        // owned elsewhere are deleted as well, so their holders must not use them again.
        if (destroy && !sound->deleteWhenFinished) {
            doomed.push_back(entry.second);
        }
        sound->stop();
    }
    for (std::uint64_t serial : doomed) {
        // Looked up again, since a callback during the pass or an earlier deletion may have
        // removed it.
        const auto it = s_bySerial.find(serial);
        if (it != s_bySerial.end()) {
            delete it->second;
        }
    }
}

void KXSound::scheduleReclaim()
{
    KXSoundReclaimer::shared()->wake();
}
