#pragma once

#include <string>

// Path helpers of the music side.
class AXUtilities {
public:
    // An absolute path as it is; otherwise the file as the engine's file utilities find it (a file
    // they find none of is named where the resources are, never in the current folder).
    static std::string fullPathFromRelativePath(const std::string& path);
};
