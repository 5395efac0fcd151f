#pragma once

#include <cstdint>
#include <memory>
#include <string>

class AXBufferManager;
class AXSoundEngine;
class AXSoundSource;

// The music side behind the engine's facade: music goes to the audio manager's background channel,
// effects to the manager's sound engine through a buffer manager. The manager makes no sound engine,
// so no file gives a buffer: playEffect answers kNoBuffer, soundSourceForFile null, effectsVolume 0
// and the other effect operations do nothing. One shared instance, made on first use. Main thread only.
class SimpleAudioEngine {
public:
    static constexpr std::uint32_t kNoBuffer = 0xFEEDBAB;

    static SimpleAudioEngine* sharedEngine();
    // Forgets the shared instance and ends the audio manager.
    static void end();

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();
    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);

    float effectsVolume();
    void setEffectsVolume(float volume);
    std::uint32_t playEffect(const std::string& path, bool loop, float pitch = 1.0f, float pan = 0.0f,
                             float gain = 1.0f);
    void stopEffect(std::uint32_t soundId);
    void pauseEffect(std::uint32_t soundId);
    void resumeEffect(std::uint32_t soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    // A source object of source group 0 with the file's buffer attached (loaded on first use); null
    // when the file gives no buffer or the group has no source to give.
    std::unique_ptr<AXSoundSource> soundSourceForFile(const std::string& path);

    bool mute() const { return m_mute; }
    void setMute(bool mute);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

private:
    SimpleAudioEngine() = default;
    static AXSoundEngine* soundEngine();
    static AXBufferManager* bufferManager();

    bool m_mute = false;
    bool m_enabled = true;
};
