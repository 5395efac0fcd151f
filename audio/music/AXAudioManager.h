#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/music/AXAudioInterruptTarget.h"
#include "audio/music/AXLongAudioSourceDelegate.h"
#include "audio/music/AXSoundEngine.h"
#include "audio/session/AudioSession.h"

class AXLongAudioSource;

namespace sg {
class SGScheduler;
}

// The audio manager: channels of long sounds, channel 0 being the background music. Made on first
// use of sharedManager (or by initAsynchronously's thread) and kept until end (which also runs at
// process exit, so that no music thread outlives it). Once made, "kAXN_AudioManagerInitialised" is
// posted (AXNotificationCenter): at once on the thread that made it, or, when initAsynchronously's
// thread made it, on the main thread through the scheduler's main-thread queue. It observes
// "kAXN_BadAlContext" with badAlContextHandler for its life. It makes no effect engine: soundEngine
// stays empty, as effects play through the audio engine. Made as the audio session's delegate, it detaches OpenAL while the session is
// interrupted. Main thread only, apart from the creation.
class AXAudioManager : public AXLongAudioSourceDelegate,
                       public sg::experimental::AudioSessionDelegate,
                       public AXAudioInterruptTarget {
public:
    // 0 Ambient without music, 1 SoloAmbient with music, 2 SoloAmbient with music unless other audio
    // plays, 3 Playback, 4 PlayAndRecord.
    enum AudioSessionMode { kAMM_FxOnly = 0, kAMM_FxPlusMusic = 1, kAMM_FxPlusMusicIfNoOtherAudio = 2,
                            kAMM_MediaPlayback = 3, kAMM_PlayAndRecord = 4 };
    // 0 nothing, 1 stop the playing channels and resume them on becoming active, 2 stop every channel.
    enum ResignBehavior { kAMRBDoNothing = 0, kAMRBStopPlay = 1, kAMRBStop = 2 };
    enum ManagerState { kAMStateUninitialised = 0, kAMStateInitialising = 1, kAMStateInitialised = 2 };

    static AXAudioManager* sharedManager();
    static int sharedManagerState();
    // The mode the next sharedManager is made with (2 when never configured).
    static void configure(int mode);
    // Makes the manager with the mode on a thread of its own, unless one exists or is being made.
    static void initAsynchronously(int mode);
    // Deletes the manager and its channels; the next sharedManager makes a new one.
    static void end();

    AXLongAudioSource* audioSourceForChannel(int channel);
    AXLongAudioSource* audioSourceLoad(const std::string& path, int channel);
    AXLongAudioSource* backgroundMusic() const { return m_backgroundMusic; }
    // The effect engine: none, the manager never makes one (the OpenAL context, its buffers and sources
    // belong to the audio engine).
    AXSoundEngine* soundEngine();

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const { return m_willPlayBackgroundMusic; }
    void setBackgroundMusicCompletionListener(std::function<void()> listener);

    void setMode(int mode);
    int mode() const { return m_mode; }
    // The audio session's other-audio-is-playing property.
    bool isOtherAudioPlaying() const;
    // True when the audio session's route is missing or empty (no output to hear).
    bool isDeviceMuted() const;
    bool audioSessionSetActive(bool active);
    void audioSessionSetCategory(const std::string& category);

    bool mute() const override { return m_mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    // Stops the music.
    void applicationWillTerminate();

    void cdAudioSourceDidFinishPlaying(AXLongAudioSource* source) override;

    // Interruptions: the session goes inactive and no OpenAL context stays current until it ends.
    void beginInterruption() override { audioSessionInterrupted(); }
    void endInterruption() override { audioSessionResumed(); }
    void audioSessionInterrupted();
    void audioSessionResumed();
    // An OpenAL call failed while no context was current: finish a pending interruption's end.
    void badAlContextHandler();
    bool interrupted() const { return m_interrupted; }

    ~AXAudioManager() override;

private:
    explicit AXAudioManager(int mode);
    // sharedManager; a manager made here posts its notification through the scheduler when one is
    // given, else at once.
    static AXAudioManager* sharedManagerPostingTo(sg::SGScheduler* scheduler);
    friend class AXAsynchInitialiser;

    std::unique_ptr<AXSoundEngine> m_soundEngine;
    AXLongAudioSource* m_backgroundMusic = nullptr;
    std::vector<std::unique_ptr<AXLongAudioSource>> m_channels;
    std::string m_audioSessionCategory;
    int m_mode = kAMM_FxPlusMusicIfNoOtherAudio;
    std::function<void()> m_completionListener;
    bool m_willPlayBackgroundMusic = true;
    bool m_mute = false;
    bool m_resigned = false;
    bool m_interrupted = false;
    bool m_audioSessionActive = false;
    bool m_enabled = true;
    bool m_isObservingAppEvents = false;
    int m_resignBehavior = kAMRBDoNothing;
    int m_sessionToken = 0;
    int m_badAlContextToken = 0;
};
