#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/base/TypeInfo.h"

namespace sg {

class SGArray;
class SGDictionary;

// The engine's single service for turning file names into full paths and reading whole files.
// Searches the search paths crossed with the resolution directories, renames through a lookup
// dictionary and caches every successful lookup. The shared instance is the platform variant
// (SGFileUtilsPosix). Main thread only: the cache and lists are unlocked.
class SGFileUtils : public TypeInfo {
public:
    // The single instance, created as the platform variant and initialised on first use.
    static SGFileUtils* sharedFileUtils();
    // Deletes the shared instance; the next sharedFileUtils() makes a new one.
    static void releaseShared();

    // Hash of the class's mangled run-time type name, computed once.
    unsigned int getClassTypeInfo() override;

    // Releases the lookup dictionary.
    ~SGFileUtils() override;

    // Empties the full-path cache.
    virtual void purgeCachedEntries();

    // Reads the whole file (the name is resolved with fullPathForFilename and opened where pathToOpen
    // puts it) into a new byte array (not zero-terminated) that the caller frees with delete[]. Only
    // regular files are read (opened with openRegularFile, so a FIFO in place of the file is refused at
    // once); the size comes from the open file itself. Returns null with *size 0 when the file does not
    // open, is not a regular file or reads short. A zero-length file gives a non-null array with *size
    // 0. size may be null; mode is only checked for null.
    virtual unsigned char* getFileData(const char* filename, const char* mode, std::size_t* size);
    // The bytes of one entry (case-sensitive name) of a zip file (opened where pathToOpen puts it) as a
    // new array for delete[]; null with *size 0 when either text is null, the zip path is empty or no
    // regular file, the entry is missing or reads short.
    virtual unsigned char* getFileDataFromZip(const char* zipFilePath, const char* filename, std::size_t* size);

    // Absolute names come back unchanged (not cached); others are searched and cached; a name that is
    // not found comes back unchanged (not cached).
    virtual std::string fullPathForFilename(const char* filename);

    // Reads a property list; when its "metadata" dictionary's "version" reads as 1, its "filenames"
    // dictionary (or null when there is none) becomes the lookup dictionary; otherwise nothing changes.
    virtual void loadFilenameLookupDictionaryFromFile(const char* filename);
    // Empties the cache and retains the new dictionary (null allowed) before releasing the old one.
    virtual void setFilenameLookupDictionary(SGDictionary* filenameLookupDict);

    // The relative file's folder (up to its last "/") followed by the looked-up name. The text lives in
    // an autoreleased SGString, valid until the current pool drains.
    virtual const char* fullPathFromRelativeFile(const char* filename, const char* relativeFile);
    // Whether a file name that one game file gives for another (a font's page, an atlas's texture)
    // stays inside the naming file's folder: not empty, not absolute, and no ".." climbs above the
    // folder. Only the text is judged; callers refuse a name that fails before joining it.
    static bool staysInsideFolder(const std::string& name);

    // Empties the cache; every non-empty entry gets a trailing "/"; an empty entry is appended when none was given.
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    // Appends the text unchanged; the cache is kept.
    virtual void addSearchResolutionsOrder(const char* order);
    virtual const std::vector<std::string>& getSearchResolutionsOrder();

    // Empties the cache; relative entries are prefixed with the default root path, non-empty ones get a
    // trailing "/"; the default root path is appended when no entry equals it.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    // Appends one entry built as by setSearchPaths; the cache is kept.
    virtual void addSearchPath(const char* path);
    // Removes the first entry equal to the one built from the path; nothing when there is none.
    virtual void removeSearchPath(const char* path);
    virtual const std::vector<std::string>& getSearchPaths();

    // The folder where the program may write, ending with "/".
    virtual std::string getWritablePath() = 0;
    // Whether a file exists at the path (absolute) or as a resource (relative); false for an empty path.
    virtual bool isFileExist(const std::string& filePath) = 0;
    // True when the path starts with "/".
    virtual bool isAbsolutePath(const std::string& path);

    // A process-wide flag, initially true; nothing consults it.
    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify();

    // fopen of a path with a C mode string (a relative path where pathToOpen puts it); null on failure.
    virtual std::FILE* openFile(const char* path, const char* mode);
    // Where a path is opened: an absolute path as it is; a relative one (fullPathForFilename gives a
    // name it did not find back unchanged) among the resources, never in the current folder. Every
    // open of a path the lookup gave goes through it. Reads only what start-up set, so the sound
    // loaders' threads may call it once the shared instance exists. Here: the path unchanged.
    virtual std::string pathToOpen(const std::string& path);
    // Opens a file for reading without blocking (O_NONBLOCK | O_CLOEXEC, so a FIFO or a device never
    // stalls the open) and keeps the descriptor only when fstat shows a regular file; the caller closes
    // it. -1 with errno set otherwise: the open's own error, EISDIR for a folder, EINVAL for any other
    // file that is not a regular one. info, when given, receives the descriptor's fstat. The path is
    // opened as given: a caller holding what the lookup gave passes it through pathToOpen first.
    static int openRegularFile(const char* path, struct stat* info = nullptr);
    // The file name's text from its last "." (included) on, lower-cased; empty when the file name (the
    // part after the last "/") has no ".".
    virtual std::string getFileExtension(const std::string& filePath);
    // The path unchanged.
    virtual std::string platformPath(const std::string& path);

protected:
    SGFileUtils();
    // Search paths [default root path], resolution directories [one empty entry]; true.
    virtual bool init();

    // The lookup dictionary's value for the name when it is a non-empty SGString, else the name.
    virtual std::string getNewFilename(const char* filename);
    // The name split at its last "/"; the candidate full path of its file part in searchPath + folder
    // part + resolutionDirectory, or empty text.
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    // directory + filename when isFileExist holds for it, else empty text.
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename);

public:
    // Property-list services; the base class has none (null, false, null).
    // A new dictionary (caller owns the one reference) read from the file, or null.
    virtual SGDictionary* createSGDictionaryWithContentsOfFile(const std::string& filename);
    // A new dictionary parsed from property-list bytes in any format, or null.
    virtual SGDictionary* createSGDictionaryWithData(const unsigned char* data, std::size_t length);
    // Writes the dictionary as a property-list file; true only when the file was written.
    virtual bool writeToFile(SGDictionary* dict, const std::string& fullPath);
    // A new array (caller owns it) read from the file; null in the base class.
    virtual SGArray* createSGArrayWithContentsOfFile(const std::string& filename);

    // Returns 0.
    virtual int reservedOperation();

protected:
    // Retained; may be null.
    SGDictionary* filenameLookupDict;
    std::vector<std::string> searchResolutionsOrderArray;
    std::vector<std::string> searchPathArray;
    // Prefix of relative search paths; empty here.
    std::string defaultResRootPath;
    // Name as asked -> full path found.
    std::map<std::string, std::string> fullPathCache;

private:
    SGFileUtils(const SGFileUtils&) = delete;
    SGFileUtils& operator=(const SGFileUtils&) = delete;

    // Builds a search-path entry from a path as setSearchPaths does.
    std::string searchPathEntry(const std::string& path);

    static SGFileUtils* s_sharedFileUtils;
};

} // namespace sg
