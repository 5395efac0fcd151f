#include "audio/music/AXUtilities.h"

#include "engine/platform/SGFileUtils.h"

std::string AXUtilities::fullPathFromRelativePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    return sg::SGFileUtils::sharedFileUtils()->fullPathForFilename(path.c_str());
}
