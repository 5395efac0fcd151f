/*
 * Forwards each audio call to the global ::SimpleAudioEngine, a different class from the sgaudio
 * one defined here. Paths go through fullPath and volumes through clampVolume on the way; the only
 * state kept here is the pointer to the shared instance.
 */
#include "audio/facade/SimpleAudioEngine.h"

#include <cmath>
#include <new>

#include "audio/music/SimpleAudioEngine.h"
#include "engine/platform/SGFileUtils.h"

namespace sgaudio {

namespace {
// Set by sharedEngine and never cleared. No lock guards it, so the first call must not race with
// another.
SimpleAudioEngine* s_shared = nullptr;

// A null path is looked up as an empty name.
std::string fullPath(const char* path)
{
    return sg::SGFileUtils::sharedFileUtils()->fullPathForFilename(path ? path : "");
}

// 1.7 gives 1 and -0.3 gives 0. fmin and fmax return the other operand for NaN, so in the opposite
// order NaN would end as 0.
float clampVolume(float volume)
{
    // min then max: NaN becomes 1.
    return std::fmax(0.0f, std::fmin(volume, 1.0f));
}

::SimpleAudioEngine* platform()
{
    // The leading :: matters: inside sgaudio the bare name means the facade, and every forwarded
    // call would come back to itself.
    return ::SimpleAudioEngine::sharedEngine();
}
} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    if (!s_shared) {
        // If the allocation fails the caller gets null, and the next call tries again because
        // s_shared is still null.
        s_shared = new (std::nothrow) SimpleAudioEngine();
    }
    return s_shared;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* path)
{
    platform()->preloadBackgroundMusic(fullPath(path));
}

void SimpleAudioEngine::playBackgroundMusic(const char* path, bool loop)
{
    platform()->playBackgroundMusic(fullPath(path), loop);
}

// The flag has no effect: both values forward the same call.
void SimpleAudioEngine::stopBackgroundMusic(bool /*releaseData*/)
{
    platform()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    platform()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    platform()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    platform()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return platform()->willPlayBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return platform()->isBackgroundMusicPlaying();
}

float SimpleAudioEngine::backgroundMusicVolume()
{
    return platform()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    platform()->setBackgroundMusicVolume(clampVolume(volume));
}

float SimpleAudioEngine::effectsVolume()
{
    return platform()->effectsVolume();
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    platform()->setEffectsVolume(clampVolume(volume));
}

// Unlike the two volumes, pitch, pan and gain are passed on unclamped.
std::uint32_t SimpleAudioEngine::playEffect(const char* path, bool loop, float pitch, float pan, float gain)
{
    return platform()->playEffect(fullPath(path), loop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(std::uint32_t soundId)
{
    platform()->pauseEffect(soundId);
}

void SimpleAudioEngine::pauseAllEffects()
{
    platform()->pauseAllEffects();
}

void SimpleAudioEngine::resumeEffect(std::uint32_t soundId)
{
    platform()->resumeEffect(soundId);
}

void SimpleAudioEngine::resumeAllEffects()
{
    platform()->resumeAllEffects();
}

void SimpleAudioEngine::stopEffect(std::uint32_t soundId)
{
    platform()->stopEffect(soundId);
}

void SimpleAudioEngine::stopAllEffects()
{
    platform()->stopAllEffects();
}

void SimpleAudioEngine::preloadEffect(const char* path)
{
    platform()->preloadEffect(fullPath(path));
}

// The path is resolved just as in preloadEffect, so callers give the same name to both.
void SimpleAudioEngine::unloadEffect(const char* path)
{
    platform()->unloadEffect(fullPath(path));
}

} // namespace sgaudio
