#pragma once

#include <string>

// Path helpers of the music side.
class AXUtilities {
public:
    // An absolute path as it is; otherwise the file as the engine's file utilities find it, or the
    // path as given when they find none (the sound's decoder then opens it among the resources, never
    // in the current folder).
    static std::string fullPathFromRelativePath(const std::string& path);
};
