#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/music/AXAudioInterruptTarget.h"
#include "audio/music/AXBufferLoadRequest.h"

class AXAsynchBufferLoader;
class AXSoundSource;

// The audio manager's effect engine: numbered OpenAL buffers loaded from files and up to 32 sources
// divided into source groups. It plays in the audio engine's OpenAL context (one context is current
// per process, so a second one would silence the other's sources); the master gain therefore scales
// the gain of this engine's own sources instead of the listener's, which the audio engine shares.
// Before the engine starts, the mixer output rate (setMixerSampleRate, else 44100) is set on the
// shared device through OpenAL Soft's alcResetDeviceSOFT with ALC_FREQUENCY (in place of the
// platform's "alcMacOSXMixerOutputRate"); without that extension the rate is left as it is.
// Buffer loading takes the load lock and may run on the asynchronous loaders' threads (which the
// engine joins before it goes); everything else runs on the main thread. An OpenAL failure while no
// context is current posts kAXN_BadAlContext (AXNotificationCenter).
class AXSoundEngine : public AXAudioInterruptTarget {
public:
    static constexpr ALuint kNoSource = 0xFEEDFAC;  // no source of the group could be had
    static constexpr ALuint kCannotPlay = 0xFEEDBAB; // disabled, not functioning, no buffer or group refused
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBuffers = 64;
    static constexpr int kBufferGrowth = 16;

    static constexpr int kDefaultMixerSampleRate = 44100;

    // The mixer output rate engines made from now on hand to the device; 0 or less restores 44100.
    static void setMixerSampleRate(int rate);
    static int mixerSampleRate();

    AXSoundEngine();
    // Joins the asynchronous loaders and lets go of the sound sources still out.
    ~AXSoundEngine() override;

    bool functioning() const { return m_functioning; }
    ALCcontext* context() const { return m_context; }
    int sourceTotal() const { return static_cast<int>(m_sources.size()); }
    int bufferTotal() const;
    ALenum lastErrorCode() const { return m_lastErrorCode.load(); }
    bool getGainWorks() const { return m_getGainWorks; }

    // Stops every sound and divides the sources into groups of the given sizes, in order; a size
    // that does not fit the remaining sources is cut.
    void defineSourceGroups(const std::vector<int>& sizes);
    void defineSourceGroups(const int* sizes, int total);
    int sourceGroupTotal() const { return static_cast<int>(m_groups.size()); }
    void setSourceGroupNonInterruptible(int groupId, bool nonInterruptible);
    // A disabled group refuses playSound.
    void setSourceGroupEnabled(int groupId, bool enabled);
    bool sourceGroupEnabled(int groupId) const;

    // Reads the file (a relative path resolved by AXUtilities, on the main thread) and loads it into
    // buffer soundId; false when the file gives no PCM.
    bool loadBuffer(int soundId, const std::string& filePath);
    // The same for a path that needs no resolving; any thread.
    bool loadBufferFromFullPath(int soundId, const std::string& fullPath);
    // Sets the progress to 0 and loads the requests on a new loader thread, which raises the progress
    // by 1/n per request, sets it to 1 at the end and then posts kAXN_AsynchLoadComplete on the main
    // thread (through the director's scheduler).
    void loadBuffersAsynchronously(const std::vector<AXBufferLoadRequest>& requests);
    float asynchLoadProgress() const { return m_asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { m_asynchLoadProgress = progress; }
    void addAsynchLoadProgress(float step);
    bool loadBufferFromData(int soundId, const void* data, ALenum format, ALsizei size, ALsizei frequency);
    bool unloadBuffer(int soundId);
    bool bufferLoaded(int soundId) const;
    // -1 for a buffer that is not loaded.
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequency(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;

    // The OpenAL source name that plays, kNoSource or kCannotPlay.
    ALuint playSound(int soundId, int groupId, float pitch, float pan, float gain, bool loop);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    // Plays again only a paused source.
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    bool isPlaying(ALuint sourceId) const;

    // A source of the group as an object with the buffer attached, its group member locked until the
    // object goes; null when the engine is not functioning or the group has no source to give.
    std::unique_ptr<AXSoundSource> soundSourceForSound(int soundId, int groupId);
    // Whether the member holding the source index is locked (tests and diagnostics).
    bool sourceLocked(int sourceIndex) const;

    float masterGain() const { return m_masterGain; }
    // Negative gains become 0.
    void setMasterGain(float gain);
    bool mute() const override { return m_mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return m_enabled; }
    // Disabling stops every sound.
    void setEnabled(bool enabled) override;

    // A file's PCM as signed 16-bit samples with its OpenAL format and rate; false when the file gives
    // none. WAV files (and files without an extension) must be little-endian linear PCM of 1 or 2
    // channels and 8 or 16 bits; every other file is decoded, with at most 2 channels.
    static bool loadPcmData(const std::string& path, std::vector<std::uint8_t>& data, ALenum& format, int& frequency);

private:
    friend class AXSoundSource;
    struct Buffer {
        ALuint name = 0;
        int state = 0; // 0 free, 1 loaded, 2 error
        ALenum format = 0;
        std::int64_t size = 0;
        int frequency = 0;
    };
    struct Source {
        ALuint name = 0;
        ALuint attachedBuffer = 0;
        float gain = 1.0f; // as asked for, before the master gain
    };
    struct Member {
        int sourceIndex = 0;
        bool locked = false; // held by a sound source object
    };
    struct Group {
        int startIndex = 0;
        bool disabled = false;
        bool nonInterruptible = false;
        std::vector<Member> members;
    };

    bool contextUsable() const;
    void makeBuffer(Buffer& buffer);
    int pickSource(Group& group);
    int sourceIndexOf(ALuint sourceId) const;
    void applyGain(const Source& source);
    void checkError();
    void applyMixerSampleRate();
    Member* memberOf(int sourceIndex);
    // For AXSoundSource.
    void attachBuffer(int sourceIndex, int soundId);
    float sourceGain(int sourceIndex) const;
    void setSourceGain(int sourceIndex, float gain);
    void soundSourcePreRelease(AXSoundSource* source);

    std::vector<Buffer> m_buffers;
    std::vector<Source> m_sources;
    std::vector<Group> m_groups;
    ALCcontext* m_context = nullptr;
    mutable std::mutex m_bufferLoadMutex;
    float m_masterGain = 1.0f;
    bool m_mute = false;
    bool m_enabled = true;
    std::atomic<ALenum> m_lastErrorCode{AL_NO_ERROR};
    bool m_functioning = false;
    bool m_getGainWorks = false;
    std::atomic<float> m_asynchLoadProgress{0.0f};
    std::vector<std::unique_ptr<AXAsynchBufferLoader>> m_loaders;
    std::vector<AXSoundSource*> m_soundSources;
};
