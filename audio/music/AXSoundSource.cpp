/*
 * Controls one OpenAL source that the engine keeps locked for this object until the destructor
 * hands it back. Pitch, pan, looping, play and stop go straight to OpenAL; the buffer and the gain
 * go through the engine, which records attachments and applies its own master gain and mute.
 * Without an engine nothing reaches OpenAL.
 */
#include "audio/music/AXSoundSource.h"

#include <AL/alc.h>

#include "audio/music/AXNotificationCenter.h"
#include "audio/music/AXSoundEngine.h"

AXSoundSource::AXSoundSource(AXSoundEngine* engine, ALuint sourceId, int sourceIndex)
    : m_sourceId(sourceId), m_sourceIndex(sourceIndex), m_engine(engine)
{
    if (m_engine) {
        // Gives gain() a value to return if the engine goes away before any mute.
        m_preMuteGain = m_engine->sourceGain(m_sourceIndex);
    }
}

AXSoundSource::~AXSoundSource()
{
    if (m_engine) {
        m_engine->soundSourcePreRelease(this);
    }
}

void AXSoundSource::setSoundId(int soundId)
{
    if (!m_engine) {
        return;
    }
    m_engine->attachBuffer(m_sourceIndex, soundId);
    // Kept even when the sound is not loaded: durationInSeconds then gives -1, and a buffer loaded
    // later is attached only by another setSoundId.
    m_soundId = soundId;
}

float AXSoundSource::durationInSeconds() const
{
    return m_engine ? m_engine->bufferDurationInSeconds(m_soundId) : -1.0f;
}

float AXSoundSource::pitch() const
{
    ALfloat value = 1.0f;
    if (m_engine) {
        alGetSourcef(m_sourceId, AL_PITCH, &value);
    }
    return value;
}

void AXSoundSource::setPitch(float pitch)
{
    if (m_engine) {
        alSourcef(m_sourceId, AL_PITCH, pitch);
    }
}

float AXSoundSource::gain() const
{
    if (m_mute || !m_engine) {
        return m_preMuteGain;
    }
    return m_engine->sourceGain(m_sourceIndex);
}

void AXSoundSource::setGain(float gain)
{
    // While muted, the new gain waits in m_preMuteGain: mute at 0.6, set 0.3, and unmuting brings
    // 0.3.
    if (m_mute || !m_engine) {
        m_preMuteGain = gain;
        return;
    }
    m_engine->setSourceGain(m_sourceIndex, gain);
}

float AXSoundSource::pan() const
{
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    if (m_engine) {
        alGetSource3f(m_sourceId, AL_POSITION, &x, &y, &z);
    }
    return x;
}

void AXSoundSource::setPan(float pan)
{
    if (m_engine) {
        alSource3f(m_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    }
}

bool AXSoundSource::looping() const
{
    ALint value = AL_FALSE;
    if (m_engine) {
        alGetSourcei(m_sourceId, AL_LOOPING, &value);
    }
    return value == AL_TRUE;
}

void AXSoundSource::setLooping(bool looping)
{
    if (m_engine) {
        alSourcei(m_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    }
}

bool AXSoundSource::isPlaying() const
{
    return m_engine && m_engine->isPlaying(m_sourceId);
}

bool AXSoundSource::play()
{
    if (!m_engine || !m_enabled) {
        return false;
    }
    alGetError();
    // Continues a paused source where it stopped, but starts a playing one again from the
    // beginning.
    alSourcePlay(m_sourceId);
    m_lastError = alGetError();
    if (m_lastError != AL_NO_ERROR) {
        if (!alcGetCurrentContext()) {
            AXNotificationCenter::shared().post(AXNotificationCenter::kBadAlContext);
        }
        return false;
    }
    return true;
}

void AXSoundSource::pause()
{
    if (m_engine) {
        alSourcePause(m_sourceId);
        m_lastError = alGetError();
    }
}

void AXSoundSource::stop()
{
    if (m_engine) {
        alSourceStop(m_sourceId);
        m_lastError = alGetError();
    }
}

void AXSoundSource::rewind()
{
    if (m_engine) {
        alSourceRewind(m_sourceId);
        m_lastError = alGetError();
    }
}

void AXSoundSource::setMute(bool mute)
{
    // Muting twice would make setGain(0) overwrite the saved gain, and unmuting would then stay
    // silent.
    if (mute == m_mute) {
        return;
    }
    if (mute) {
        m_preMuteGain = gain();
        setGain(0.0f);
        m_mute = true; // after the gain: setGain behaves by the flag
    } else {
        // Cleared first, so that setGain passes the saved gain to the engine instead of storing it
        // again.
        m_mute = false;
        setGain(m_preMuteGain);
    }
}

void AXSoundSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    // Enabling again does not restart the sound; that takes another play.
    if (!enabled) {
        stop();
    }
}
