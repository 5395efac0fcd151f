/*
 * Plays one long sound through a replaceable music player, keeping volume, mute, loop count and
 * pause flags itself so that they outlast any one player. load comes first: it makes the player
 * and sets the state to 1, which isPlaying and setVolume check. The transport calls then forward
 * to the player if there is one. Finish and interruption events return through callbacks
 * registered in load, which tell the delegate or restart the player.
 */
#include "audio/music/AXLongAudioSource.h"

#include "audio/music/AXAudioManager.h"
#include "audio/music/AXLongAudioSourceDelegate.h"
#include "audio/music/AXUtilities.h"
#include "audio/session/AudioSession.h"

using sg::experimental::AudioSession;
using sg::experimental::AudioSessionEvent;

AXLongAudioSource::~AXLongAudioSource()
{
    // The session's observer captures this, so it has to be removed before the source goes; token
    // 0 means none was added.
    if (m_sessionToken != 0) {
        AudioSession::shared().removeObserver(m_sessionToken);
    }
}

void AXLongAudioSource::load(const std::string& path)
{
    // This branch also takes a path that gave no player: loading it again does not retry the file.
    if (m_state == 1 && path == m_filePath) {
        pause();
        rewind();
    } else {
        // The old player is destroyed before the new one is created, so the two never exist
        // together.
        m_player.reset();
        m_filePath = path;
        m_player = MusicPlayer::create(AXUtilities::fullPathFromRelativePath(path), nullptr);
        if (m_player) {
            // Volume and loop count before the player's thread starts: it fills buffers by them at once.
            m_player->setVolume(m_mute ? 0.0f : m_volume);
            m_player->setNumberOfLoops(m_numberOfLoops);
            m_player->prepareToPlay();
            m_player->setFinishHandler([this](bool successfully) { audioPlayerDidFinishPlaying(successfully); });
            m_playerInterrupted = false;
            // One observer serves all later players, because the lambda reads m_player when the
            // event arrives.
            if (m_sessionToken == 0) {
                m_sessionToken = AudioSession::shared().addObserver([this](const AudioSessionEvent& event) {
                    if (event.kind != AudioSessionEvent::Interruption || !m_player) {
                        return;
                    }
                    if (event.interruptionType == AudioSessionEvent::kInterruptionBegan && m_player->isPlaying()) {
                        // Pausing the player directly leaves m_paused as the caller set it. The
                        // flag is set only for a player that was playing, so one already paused is
                        // not started when the interruption ends.
                        m_player->pause();
                        m_playerInterrupted = true;
                        audioPlayerBeginInterruption();
                    } else if (event.interruptionType == AudioSessionEvent::kInterruptionEnded && m_playerInterrupted) {
                        m_playerInterrupted = false;
                        audioPlayerEndInterruption();
                    }
                });
            }
            if (m_delegate) {
                m_delegate->cdAudioSourceFileDidChange(this);
            }
        }
    }
    if (m_player) {
        m_player->setVolume(m_mute ? 0.0f : m_volume);
        m_player->setNumberOfLoops(m_numberOfLoops);
    }
    m_state = 1;
}

void AXLongAudioSource::play()
{
    if (!m_enabled) {
        return;
    }
    m_systemPaused = false;
    m_paused = false;
    m_stopped = false;
    if (m_player) {
        m_player->play();
    }
}

void AXLongAudioSource::stop()
{
    m_paused = false;
    m_stopped = true;
    if (m_player) {
        m_player->stop();
    }
}

void AXLongAudioSource::pause()
{
    m_paused = true;
    if (m_player) {
        m_player->pause();
    }
}

void AXLongAudioSource::resume()
{
    // After stop, only play or rewind clears the flag and lets resume work again.
    if (m_stopped) {
        return;
    }
    m_paused = false;
    if (m_player) {
        m_player->play();
    }
}

void AXLongAudioSource::rewind()
{
    m_paused = false;
    if (m_player) {
        m_player->setCurrentTime(0.0);
        m_player->play();
    }
    m_stopped = false;
}

bool AXLongAudioSource::isPlaying() const
{
    return m_state == 1 && m_player && m_player->isPlaying();
}

void AXLongAudioSource::setVolume(float volume)
{
    // Stored even while muted or before a load: setVolume(0.3) under mute leaves the player at 0,
    // and unmuting then sends 0.3.
    m_volume = volume;
    if (m_state == 1 && !m_mute && m_player) {
        m_player->setVolume(volume);
    }
}

void AXLongAudioSource::setMute(bool mute)
{
    if (mute == m_mute) {
        return;
    }
    m_mute = mute;
    if (m_player) {
        m_player->setVolume(mute ? 0.0f : m_volume);
    }
}

void AXLongAudioSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    if (!enabled) {
        pause();
        rewind();
    }
}

void AXLongAudioSource::setNumberOfLoops(long loops)
{
    if (m_player) {
        m_player->setNumberOfLoops(loops);
    }
    // Kept even without a player, so that the next load applies it.
    m_numberOfLoops = loops;
}

void AXLongAudioSource::audioPlayerDidFinishPlaying(bool /*successfully*/)
{
    if (m_delegate) {
        m_delegate->cdAudioSourceDidFinishPlaying(this);
    }
}

void AXLongAudioSource::audioPlayerEndInterruption()
{
    if (m_backgroundMusic && !AXAudioManager::sharedManager()->willPlayBackgroundMusic()) {
        return;
    }
    if (m_player) {
        m_player->play();
    }
}
