/*
 * Maps effect files to small integer buffer ids, loading a file on its first creating request and
 * returning the same id afterwards. Released ids go on a free list that is used up before the
 * counter grows.
 */
#include "audio/music/AXBufferManager.h"

#include "audio/music/AXSoundEngine.h"

int AXBufferManager::bufferForFile(const std::string& filePath, bool create)
{
    const auto found = m_loadedBuffers.find(filePath);
    if (found != m_loadedBuffers.end()) {
        return found->second;
    }
    if (!create) {
        return -1;
    }
    int soundId = m_nextBufferId;
    if (!m_freedBuffers.empty()) {
        soundId = m_freedBuffers.back();
        m_freedBuffers.pop_back();
    } else {
        ++m_nextBufferId;
    }
    if (m_soundEngine && m_soundEngine->loadBuffer(soundId, filePath)) {
        m_loadedBuffers[filePath] = soundId;
        return soundId;
    }
    // A failed load, or having no engine, gives the id back: if 0 fails, the next new file tries 0
    // again.
    m_freedBuffers.push_back(soundId);
    return -1;
}

void AXBufferManager::releaseBufferForFile(const std::string& filePath)
{
    const auto found = m_loadedBuffers.find(filePath);
    if (found == m_loadedBuffers.end()) {
        return;
    }
    if (m_soundEngine) {
        m_soundEngine->unloadBuffer(found->second);
    }
    m_freedBuffers.push_back(found->second);
    m_loadedBuffers.erase(found);
}
