/*
 * Turns a relative path into a full one by a lookup whose answer counts only if that file exists.
 */
#include "audio/music/AXUtilities.h"

#include "engine/platform/SGFileUtils.h"

std::string AXUtilities::fullPathFromRelativePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    sg::SGFileUtils* files = sg::SGFileUtils::sharedFileUtils();
    const std::string found = files->fullPathForFilename(path.c_str());
    return files->isFileExist(found) ? found : path;
}
