#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class AXSoundEngine;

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
