#pragma once

#include <cstdint>
#include <string>

namespace sgaudio {

// The engine-side audio facade: one instance, made on first use and never deleted; every operation
// turns its path into a full path and forwards to the music side. The game uses it for music only.
class SimpleAudioEngine {
public:
    static SimpleAudioEngine* sharedEngine();

    virtual void preloadBackgroundMusic(const char* path);
    virtual void playBackgroundMusic(const char* path, bool loop);
    virtual void stopBackgroundMusic(bool releaseData);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float backgroundMusicVolume();
    // Clamped to 0..1 (NaN becomes 1).
    virtual void setBackgroundMusicVolume(float volume);
    virtual float effectsVolume();
    virtual void setEffectsVolume(float volume);
    virtual std::uint32_t playEffect(const char* path, bool loop, float pitch, float pan, float gain);
    virtual void pauseEffect(std::uint32_t soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(std::uint32_t soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(std::uint32_t soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* path);
    virtual void unloadEffect(const char* path);
    virtual ~SimpleAudioEngine() = default;

protected:
    SimpleAudioEngine() = default;
};

} // namespace sgaudio
