/*
 * Forwards music calls to the shared audio manager and effect calls to that manager's sound
 * engine. Starting an effect takes two steps: the buffer manager turns the path into a buffer id,
 * then the engine plays that id or hands out a source for it. The facade and the buffer manager
 * are created on first use and dropped together by end, after which a later request creates them
 * anew.
 */
#include "audio/music/SimpleAudioEngine.h"

#include "audio/music/AXAudioManager.h"
#include "audio/music/AXBufferManager.h"
#include "audio/music/AXLongAudioSource.h"
#include "audio/music/AXSoundEngine.h"
#include "audio/music/AXSoundSource.h"

namespace {
SimpleAudioEngine* s_engine = nullptr;
// Constructed on the audio manager's sound engine, so it is dropped whenever end shuts that
// manager down.
AXBufferManager* s_bufferManager = nullptr;
} // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    if (!s_engine) {
        s_engine = new SimpleAudioEngine();
        s_bufferManager = new AXBufferManager(AXAudioManager::sharedManager()->soundEngine());
    }
    return s_engine;
}

void SimpleAudioEngine::end()
{
    // Goes first, while the sound engine it was built on still exists. The pointer is cleared so
    // that the next use makes a new one instead of reaching a deleted object.
    delete s_bufferManager;
    s_bufferManager = nullptr;
    AXAudioManager::end();
    delete s_engine;
    s_engine = nullptr;
}

AXSoundEngine* SimpleAudioEngine::soundEngine()
{
    return AXAudioManager::sharedManager()->soundEngine();
}

AXBufferManager* SimpleAudioEngine::bufferManager()
{
    // Made here too, so that callers need not have gone through sharedEngine first.
    if (!s_bufferManager) {
        s_bufferManager = new AXBufferManager(soundEngine());
    }
    return s_bufferManager;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& path)
{
    AXAudioManager::sharedManager()->preloadBackgroundMusic(path);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& path, bool loop)
{
    AXAudioManager::sharedManager()->playBackgroundMusic(path, loop);
}

void SimpleAudioEngine::stopBackgroundMusic()
{
    AXAudioManager::sharedManager()->stopBackgroundMusic();
}

void SimpleAudioEngine::pauseBackgroundMusic()
{
    AXAudioManager::sharedManager()->pauseBackgroundMusic();
}

void SimpleAudioEngine::resumeBackgroundMusic()
{
    AXAudioManager::sharedManager()->resumeBackgroundMusic();
}

void SimpleAudioEngine::rewindBackgroundMusic()
{
    AXAudioManager::sharedManager()->rewindBackgroundMusic();
}

bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return AXAudioManager::sharedManager()->isBackgroundMusicPlaying();
}

bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return AXAudioManager::sharedManager()->willPlayBackgroundMusic();
}

float SimpleAudioEngine::backgroundMusicVolume()
{
    return AXAudioManager::sharedManager()->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    AXAudioManager::sharedManager()->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume()
{
    AXSoundEngine* engine = soundEngine();
    // Without a sound engine the answer is 0, the same as for a master gain of zero.
    return engine != nullptr ? engine->masterGain() : 0.0f;
}

void SimpleAudioEngine::setEffectsVolume(float volume)
{
    // With no engine the volume is dropped, not kept for a later one.
    if (AXSoundEngine* engine = soundEngine()) {
        engine->setMasterGain(volume);
    }
}

std::uint32_t SimpleAudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain)
{
    const int soundId = bufferManager()->bufferForFile(path, true);
    // The buffer id is signed with -1 for failure, while this method returns an unsigned value, so
    // the failure is translated to kNoBuffer.
    if (soundId == -1) {
        return kNoBuffer;
    }
    AXSoundEngine* engine = soundEngine();
    // A missing engine gives the same kNoBuffer as a file that did not load.
    return engine != nullptr ? engine->playSound(soundId, 0, pitch, pan, gain, loop) : kNoBuffer;
}

void SimpleAudioEngine::stopEffect(std::uint32_t soundId)
{
    if (AXSoundEngine* engine = soundEngine()) {
        engine->stopSound(soundId);
    }
}

void SimpleAudioEngine::pauseEffect(std::uint32_t soundId)
{
    if (AXSoundEngine* engine = soundEngine()) {
        engine->pauseSound(soundId);
    }
}

void SimpleAudioEngine::resumeEffect(std::uint32_t soundId)
{
    if (AXSoundEngine* engine = soundEngine()) {
        engine->resumeSound(soundId);
    }
}

void SimpleAudioEngine::pauseAllEffects()
{
    if (AXSoundEngine* engine = soundEngine()) {
        engine->pauseAllSounds();
    }
}

void SimpleAudioEngine::resumeAllEffects()
{
    if (AXSoundEngine* engine = soundEngine()) {
        engine->resumeAllSounds();
    }
}

void SimpleAudioEngine::stopAllEffects()
{
    if (AXSoundEngine* engine = soundEngine()) {
        engine->stopAllSounds();
    }
}

void SimpleAudioEngine::preloadEffect(const std::string& path)
{
    // The same request playEffect makes first, with the id discarded: a failed load is not
    // reported here.
    bufferManager()->bufferForFile(path, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& path)
{
    bufferManager()->releaseBufferForFile(path);
}

std::unique_ptr<AXSoundSource> SimpleAudioEngine::soundSourceForFile(const std::string& path)
{
    const int soundId = bufferManager()->bufferForFile(path, true);
    if (soundId == -1) {
        return nullptr;
    }
    AXSoundEngine* engine = soundEngine();
    // The caller owns the source; null means either that the file gave no buffer or that there is
    // no engine.
    return engine != nullptr ? engine->soundSourceForSound(soundId, 0) : nullptr;
}

void SimpleAudioEngine::setMute(bool mute)
{
    // Only a change is passed on: with m_mute already true, setMute(true) never reaches the audio
    // manager.
    if (mute != m_mute) {
        m_mute = mute;
        AXAudioManager::sharedManager()->setMute(mute);
    }
}

void SimpleAudioEngine::setEnabled(bool enabled)
{
    // Tracked apart from mute, so changing one leaves the other's stored value alone.
    if (enabled != m_enabled) {
        m_enabled = enabled;
        AXAudioManager::sharedManager()->setEnabled(enabled);
    }
}
