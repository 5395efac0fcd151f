#pragma once

#include <AL/al.h>

#include "audio/music/AXAudioInterruptTarget.h"

class AXSoundEngine;

// One OpenAL source of a sound engine as an object, obtained from AXSoundEngine::soundSourceForSound
// (or the facade's soundSourceForFile): its member of the source group stays locked, so that the
// engine's playSound never hands the source to another sound, until the object is destroyed. Pitch,
// gain, pan (the x of the position) and looping are set on the source; the gain is the one asked
// for, scaled by the engine's master gain and silenced while the engine is muted; while the source
// itself is muted the gain is held aside and the source is silent. A disabled source stops and does
// not play. A source whose engine has gone does nothing. Main thread only.
class AXSoundSource : public AXAudioInterruptTarget {
public:
    AXSoundSource(AXSoundEngine* engine, ALuint sourceId, int sourceIndex);
    // Unlocks the source's group member.
    ~AXSoundSource() override;

    ALuint sourceId() const { return m_sourceId; }
    int sourceIndex() const { return m_sourceIndex; }
    AXSoundEngine* engine() const { return m_engine; }
    // The buffer attached; setting attaches another one (stopping the source), -1 none.
    int soundId() const { return m_soundId; }
    void setSoundId(int soundId);
    // The attached buffer's length, -1 when it is not loaded.
    float durationInSeconds() const;

    float pitch() const;
    void setPitch(float pitch);
    // The gain asked for (also while muted).
    float gain() const;
    void setGain(float gain);
    float pan() const;
    void setPan(float pan);
    bool looping() const;
    void setLooping(bool looping);
    bool isPlaying() const;

    // False when disabled or OpenAL refuses; a failure while no context is current posts
    // kAXN_BadAlContext.
    bool play();
    void pause();
    void stop();
    void rewind();
    ALenum lastError() const { return m_lastError; }

    bool mute() const override { return m_mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

private:
    friend class AXSoundEngine;
    // The engine is going: forget it.
    void detach() { m_engine = nullptr; }

    ALenum m_lastError = AL_NO_ERROR;
    ALuint m_sourceId;
    int m_sourceIndex;
    AXSoundEngine* m_engine;
    int m_soundId = -1;
    float m_preMuteGain = 1.0f;
    bool m_enabled = true;
    bool m_mute = false;
};
