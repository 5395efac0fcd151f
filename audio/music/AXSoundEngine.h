#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The audio manager's effect engine: numbered OpenAL buffers loaded from files and up to 32 sources
// divided into source groups. It plays in the audio engine's OpenAL context (one context is current
// per process, so a second one would silence the other's sources); the master gain therefore scales
// the gain of this engine's own sources instead of the listener's, which the audio engine shares.
// Buffer loading takes the load lock; everything else runs on the main thread.
class AXSoundEngine {
public:
    static constexpr ALuint kNoSource = 0xFEEDFAC;  // no source of the group could be had
    static constexpr ALuint kCannotPlay = 0xFEEDBAB; // disabled, not functioning, no buffer or group refused
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBuffers = 64;
    static constexpr int kBufferGrowth = 16;

    AXSoundEngine();
    ~AXSoundEngine();
    AXSoundEngine(const AXSoundEngine&) = delete;
    AXSoundEngine& operator=(const AXSoundEngine&) = delete;

    bool functioning() const { return m_functioning; }
    ALCcontext* context() const { return m_context; }
    int sourceTotal() const { return static_cast<int>(m_sources.size()); }
    int bufferTotal() const;
    ALenum lastErrorCode() const { return m_lastErrorCode; }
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

    // Reads the file and loads it into buffer soundId; false when the file gives no PCM.
    bool loadBuffer(int soundId, const std::string& filePath);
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

    float masterGain() const { return m_masterGain; }
    void setMasterGain(float gain);
    bool mute() const { return m_mute; }
    void setMute(bool mute);
    bool enabled() const { return m_enabled; }
    // Disabling stops every sound.
    void setEnabled(bool enabled);

    // Called when an OpenAL call fails while no context is current.
    void setBadAlContextListener(std::function<void()> listener) { m_badAlContextListener = std::move(listener); }

    // A file's PCM as signed 16-bit samples with its OpenAL format and rate; false when the file gives
    // none. WAV files (and files without an extension) must be little-endian linear PCM of 1 or 2
    // channels and 8 or 16 bits; every other file is decoded, with at most 2 channels.
    static bool loadPcmData(const std::string& path, std::vector<std::uint8_t>& data, ALenum& format, int& frequency);

private:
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
    struct Group {
        int startIndex = 0;
        bool disabled = false;
        bool nonInterruptible = false;
        std::vector<int> members; // source indices
    };

    bool contextUsable() const;
    void makeBuffer(Buffer& buffer);
    int pickSource(Group& group);
    int sourceIndexOf(ALuint sourceId) const;
    void applyGain(const Source& source);
    void checkError();

    std::vector<Buffer> m_buffers;
    std::vector<Source> m_sources;
    std::vector<Group> m_groups;
    ALCcontext* m_context = nullptr;
    mutable std::mutex m_bufferLoadMutex;
    float m_masterGain = 1.0f;
    bool m_mute = false;
    bool m_enabled = true;
    ALenum m_lastErrorCode = AL_NO_ERROR;
    bool m_functioning = false;
    bool m_getGainWorks = false;
    std::function<void()> m_badAlContextListener;
};

// Effect files by path to buffer ids of a sound engine; ids of released files are reused.
class AXBufferManager {
public:
    explicit AXBufferManager(AXSoundEngine* soundEngine) : m_soundEngine(soundEngine) {}

    // The file's buffer id; with create an unknown file is loaded under a new id. -1 when it has none.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    std::unordered_map<std::string, int> m_loadedBuffers;
    std::vector<int> m_freedBuffers;
    AXSoundEngine* m_soundEngine;
    int m_nextBufferId = 0;
};
