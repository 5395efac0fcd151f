#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound/KXSoundChannel.h"

class KXModelSound;

// One sound model played on one channel, as an effect through the audio engine or as the background
// music through the audio facade; it honours the mute flags (KXSoundMuteFlags). Playing it again
// restarts it; one music sounds at a time in the process. A sound marked deleteWhenFinished deletes
// itself when it finishes or is stopped; one that can never finish (refused by a mute flag, no audio
// id, or its effect stopped behind its back) is reclaimed on the main thread at a later frame, and
// one still alive when the process exits is freed then. Main thread only.
class KXSound {
public:
    enum State { kStopped = 0, kPlaying = 1, kPaused = 2 };

    KXSound(std::shared_ptr<KXModelSound> model, int channel);
    ~KXSound();
    KXSound(const KXSound&) = delete;
    KXSound& operator=(const KXSound&) = delete;

    void play(bool loop, bool music);
    // A marked sound that was playing or paused deletes itself here.
    void stop();
    void setVolume(float volume);
    // 0.0 when stopped.
    float getVolume() const;
    // Lets a looping effect end after its current pass, then report as finished.
    void finishLoop();
    bool isLoop() const;
    // The audio engine's finish callback; ignored for an id other than the current one.
    void onFinished(int audioId, const std::string& filePath);

    // Plays a new sound of the model on the channel that deletes itself when it ends (or is
    // reclaimed when it can never end); nothing for a null model.
    static void playDetached(const std::shared_ptr<KXModelSound>& model, int channel, bool loop = false,
                             bool music = false);

    static void pauseAll(int channel);
    static void resumeAll(int channel);
    static void stopAll(int channel, bool destroy);
    // Deletes every one-shot sound still alive (playing, paused or waiting to be reclaimed) without
    // reaching the audio engines, which end their own playback; sounds owned elsewhere stay. Runs
    // by itself when the process exits, so no one-shot outlives it.
    static void releaseDetached();

    bool deleteWhenFinished = false;

    int channel() const { return m_channel; }
    int audioId() const { return m_audioId; }
    int state() const { return m_state; }
    const std::shared_ptr<KXModelSound>& model() const { return m_model; }

    // Every existing sound in order of construction, and the sound whose music plays (or null).
    static std::vector<KXSound*> liveSounds();
    static KXSound* currentMusic();
    // Whether the sound with that serial still exists.
    static bool isLive(std::uint64_t serial);
    std::uint64_t serial() const { return m_serial; }

private:
    void playEffect(bool loop);
    void playMusic(bool loop);
    void stopInstance(int audioId);
    void scheduleReclaim();
    bool matches(int channel) const { return channel == 0 || channel == m_channel; }

    std::shared_ptr<KXModelSound> m_model;
    int m_channel;
    int m_audioId = -1;
    int m_state = kStopped;
    bool m_musicLoop = false;
    bool m_reclaim = false;
    std::uint64_t m_serial;

    friend class KXSoundReclaimer;
};
