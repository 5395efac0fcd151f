#pragma once

#include <string>

// One buffer to load asynchronously: the sound engine's buffer id and the file (relative paths are
// resolved as AXUtilities::fullPathFromRelativePath does).
struct AXBufferLoadRequest {
    int soundId = -1;
    std::string filePath;
};
