#pragma once

#include <string>

#include "engine/platform/SGFileUtils.h"

namespace sg {

// The platform variant of the file utilities: relative names are resources under the resource root
// (the game's data folder, the current folder by default), absolute names are asked of the file
// system, the writable path is the program's XDG data folder, and property lists (XML and binary)
// are read and written through libplist.
class SGFileUtilsPosix : public SGFileUtils {
public:
    // Sets the folder that relative names resolve in (the shell passes the game's folder); a relative
    // folder is taken from the current folder now, an empty text means the current folder at each
    // lookup. Process-wide; does not touch any instance's cache.
    static void setResourceRoot(const std::string& path);
    // The root as an absolute folder without trailing "/"; empty for the current folder.
    static const std::string& getResourceRoot();

    // $XDG_DATA_HOME/kxplayer/ (default ~/.local/share/kxplayer/), created when missing.
    std::string getWritablePath() override;
    // Empty: false. Absolute: something exists at the path. Relative: a resource of that name exists.
    bool isFileExist(const std::string& filePath) override;
    // Absolute: as it is. Relative (empty aside): its place under the resource root, so that a name
    // the lookup did not find fails to open there, and no file of the current folder stands in for it.
    std::string pathToOpen(const std::string& path) override;

    // Property lists through libplist; see SGFileUtils for ownership.
    SGDictionary* createSGDictionaryWithContentsOfFile(const std::string& filename) override;
    // Logs "parse PLIST error: <reason>" when the bytes are no property list with a dictionary root.
    // A key or string holding U+0000 makes the whole list unreadable ("a key or string holds U+0000"),
    // for files and arrays too.
    SGDictionary* createSGDictionaryWithData(const unsigned char* data, std::size_t length) override;
    // An XML property list written to a temporary file beside the target, synced and renamed over it.
    bool writeToFile(SGDictionary* dict, const std::string& fullPath) override;
    // An unreadable file or a root that is not an array gives an empty array, not null.
    SGArray* createSGArrayWithContentsOfFile(const std::string& filename) override;

protected:
    // Absolute folders are asked of the file system; others name a sub-folder of the resource root.
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) override;

private:
    friend class SGFileUtils;
    SGFileUtilsPosix() = default;

    // The resource root as an absolute folder ending with "/".
    static std::string resourceFolder();
};

} // namespace sg
