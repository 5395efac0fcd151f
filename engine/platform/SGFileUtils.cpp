/*
 * Turns resource names into paths on disk and reads whole files or single zip entries into heap
 * buffers. A name goes through the optional alias dictionary, then is tried under each search path
 * with each resolution folder until a file exists, and the hit is remembered in fullPathCache.
 * That cache depends on the aliases, paths and resolutions, so the setters that replace them empty
 * it. The shared instance is built and initialised on first use; the readers open files through
 * openRegularFile, which hands out descriptors of regular files only.
 */
#include "engine/platform/SGFileUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

#include <zip.h>

#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/platform/SGFileUtilsPosix.h"

namespace sg {

namespace {

// Process-wide; read and written only through setPopupNotify / isPopupNotify.
bool g_popupNotify = true;

bool endsWithSlash(const std::string& text) {
    return !text.empty() && text.back() == '/';
}

} // namespace

SGFileUtils* SGFileUtils::s_sharedFileUtils = nullptr;

SGFileUtils* SGFileUtils::sharedFileUtils() {
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new SGFileUtilsPosix();
        s_sharedFileUtils->init();
    }
    return s_sharedFileUtils;
}

// Nulling the pointer lets the next sharedFileUtils call build a fresh instance; pointers obtained
// earlier dangle from here on.
void SGFileUtils::releaseShared() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

SGFileUtils::SGFileUtils() : filenameLookupDict(nullptr) {}

// Drops the reference that setFilenameLookupDictionary took.
SGFileUtils::~SGFileUtils() {
    if (filenameLookupDict) {
        filenameLookupDict->release();
    }
}

unsigned int SGFileUtils::getClassTypeInfo() {
    // The hash is computed once, on the first call, from the run-time type's name in upper case.
    // Starting at 0, the first step yields just the first byte; later steps multiply modulo 2^32
    // and xor in the next byte.
    static const unsigned int hash = [this] {
        std::uint32_t h = 0;
        for (const char* c = typeid(*this).name(); *c; ++c) {
            h = (h * 16777619u) ^ (static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(*c))) & 0xFFu);
        }
        return h;
    }();
    return hash;
}

// Leaves one search path and one empty resolution, so the nested loops in fullPathForFilename try
// the plain root folder even before any setter is called.
bool SGFileUtils::init() {
    searchPathArray.assign(1, defaultResRootPath);
    searchResolutionsOrderArray.assign(1, std::string());
    return true;
}

void SGFileUtils::purgeCachedEntries() {
    fullPathCache.clear();
}

std::FILE* SGFileUtils::openFile(const char* path, const char* mode) {
    if (!path || !mode) {
        return nullptr;
    }
    return std::fopen(pathToOpen(path).c_str(), mode);
}

std::string SGFileUtils::pathToOpen(const std::string& path) {
    return path;
}

// The caller owns the returned descriptor and must close it. On failure the result is -1 with
// errno set, and info is left unwritten.
int SGFileUtils::openRegularFile(const char* path, struct stat* info) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // Without O_NONBLOCK, opening a FIFO that has no writer would block here, before the type
    // check below could turn it down.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat status;
    // Checking the open descriptor rather than the path means the file examined is the very one
    // that will be read, even if the name is replaced meanwhile.
    if (fstat(fd, &status) != 0) {
        // close may overwrite errno, so the reason fstat failed is kept across it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    if (info) {
        *info = status;
    }
    return fd;
}

// Returns a buffer the caller frees with delete[], or null with size 0 on failure. An empty file
// gives a non-null buffer of length 0, so test the pointer, not the size, for success. The mode
// only has to be non-null; the bytes are read unconverted whatever it says.
unsigned char* SGFileUtils::getFileData(const char* filename, const char* mode, std::size_t* size) {
    if (size) {
        *size = 0;
    }
    if (!filename || !mode) {
        return nullptr;
    }
    const std::string fullPath = fullPathForFilename(filename);
    struct stat info;
    const int fd = openRegularFile(pathToOpen(fullPath).c_str(), &info);
    if (fd < 0) {
        return nullptr;
    }
    if (info.st_size < 0) {
        ::close(fd);
        return nullptr;
    }
    const std::size_t length = static_cast<std::size_t>(info.st_size);
    unsigned char* buffer = new (std::nothrow) unsigned char[length];
    if (!buffer) {
        ::close(fd);
        return nullptr;
    }
    std::size_t got = 0;
    while (got < length) {
        // A read may deliver fewer bytes than asked, so the loop continues from got; an
        // interrupted call is simply repeated.
        const ssize_t n = ::read(fd, buffer + got, length - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Coming up short means a read error or a file that shrank after fstat; a partial buffer is
    // never returned. Bytes appended after fstat are not read.
    if (got != length) {
        delete[] buffer;
        return nullptr;
    }
    if (size) {
        *size = length;
    }
    return buffer;
}

// The archive path is not looked up in the search paths, and the entry name must match the one
// stored in the archive. Ownership of the result is as for getFileData: delete[] by the caller,
// null on failure.
unsigned char* SGFileUtils::getFileDataFromZip(const char* zipFilePath, const char* filename, std::size_t* size) {
    if (size) {
        *size = 0;
    }
    if (!zipFilePath || !filename || !*zipFilePath) {
        return nullptr;
    }
    const int fd = openRegularFile(pathToOpen(zipFilePath).c_str());
    if (fd < 0) {
        return nullptr;
    }
    // The zip library owns the descriptor once it has opened the archive.
    int error = 0;
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &error);
    // A failed zip_fdopen leaves the descriptor with this method, hence the close here and on no
    // later path.
    if (!archive) {
        ::close(fd);
        return nullptr;
    }
    unsigned char* buffer = nullptr;
    zip_stat_t info;
    zip_stat_init(&info);
    const zip_int64_t index = zip_name_locate(archive, filename, 0);
    // The size field is meaningful only when its valid bit is set, and the buffer is allocated
    // from it. A missing entry gives a negative index, which leaves buffer null.
    if (index >= 0 && zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &info) == 0 &&
        (info.valid & ZIP_STAT_SIZE)) {
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        if (entry) {
            const std::size_t length = static_cast<std::size_t>(info.size);
            buffer = new (std::nothrow) unsigned char[length];
            if (buffer) {
                // An empty entry skips the read and succeeds with a zero-length buffer. Any count
                // other than the full uncompressed length discards the buffer.
                const zip_int64_t got = length ? zip_fread(entry, buffer, length) : 0;
                if (got < 0 || static_cast<std::size_t>(got) != length) {
                    delete[] buffer;
                    buffer = nullptr;
                } else if (size) {
                    *size = length;
                }
            }
            zip_fclose(entry);
        }
    }
    // Nothing was changed, so the archive is discarded rather than written back; this also closes
    // the descriptor.
    zip_discard(archive);
    return buffer;
}

// Returns absolute names as they are and a name found nowhere unchanged, so a non-empty result
// does not prove that the file exists.
std::string SGFileUtils::fullPathForFilename(const char* filename) {
    if (!filename) {
        return std::string();
    }
    const std::string name(filename);
    if (isAbsolutePath(name)) {
        return name;
    }
    const auto cached = fullPathCache.find(name);
    if (cached != fullPathCache.end()) {
        return cached->second;
    }
    const std::string newName = getNewFilename(filename);
    // Search paths are the outer loop, so an earlier path wins at every resolution. With paths
    // "/a/", "/b/" and resolutions "hd/", "", the name "x.png" is tried as /a/hd/x.png, /a/x.png,
    // /b/hd/x.png, then /b/x.png.
    for (const std::string& searchPath : searchPathArray) {
        for (const std::string& resolution : searchResolutionsOrderArray) {
            const std::string candidate = getPathForFilename(newName, resolution, searchPath);
            if (!candidate.empty()) {
                // The key is the name as requested, before aliasing. Misses are not stored, so a
                // file that appears later can still be found.
                fullPathCache.emplace(name, candidate);
                return candidate;
            }
        }
    }
    return name;
}

void SGFileUtils::loadFilenameLookupDictionaryFromFile(const char* filename) {
    if (!filename) {
        return;
    }
    SGDictionary* dict = createSGDictionaryWithContentsOfFile(fullPathForFilename(filename));
    if (!dict) {
        return;
    }
    SGDictionary* metadata = dynamic_cast<SGDictionary*>(dict->objectForKey(std::string("metadata")));
    // Only format version 1 is accepted; with other metadata the current aliases stay in force. If
    // "filenames" is absent or not a dictionary, null is passed on and the aliases are cleared.
    if (metadata && metadata->valueForKey("version")->intValue() == 1) {
        setFilenameLookupDictionary(dynamic_cast<SGDictionary*>(dict->objectForKey(std::string("filenames"))));
    }
    // The setter has retained the nested dictionary by now, so the outer one can go.
    dict->release();
}

void SGFileUtils::setFilenameLookupDictionary(SGDictionary* dict) {
    fullPathCache.clear();
    // Retaining before releasing keeps the object alive when the same dictionary is set again.
    // Null removes the aliases.
    if (dict) {
        dict->retain();
    }
    if (filenameLookupDict) {
        filenameLookupDict->release();
    }
    filenameLookupDict = dict;
}

// Swaps the last component of relativeFile for the aliased filename without touching the disk:
// "b.png" beside "ui/a.plist" gives "ui/b.png", and beside "a.plist" just "b.png". The characters
// belong to the SGString created here, so the caller must not free them.
const char* SGFileUtils::fullPathFromRelativeFile(const char* filename, const char* relativeFile) {
    const std::string relative = relativeFile ? relativeFile : "";
    const std::string newName = getNewFilename(filename);
    const std::string::size_type slash = relative.rfind('/');
    const std::string text = slash == std::string::npos ? newName : relative.substr(0, slash + 1) + newName;
    return SGString::create(text)->getCString();
}

// Decides by text alone, tracking the depth below the folder: "a/../b" goes 1, 0, 1 and passes,
// "a/../../b" reaches -1 and fails. Ending at depth 0, as "a/.." does, names the folder itself and
// fails too.
bool SGFileUtils::staysInsideFolder(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) {
        return false;
    }
    int depth = 0;
    std::string::size_type start = 0;
    // The bound includes name.size(), so a trailing slash yields one last empty part, which is
    // ignored.
    while (start <= name.size()) {
        std::string::size_type end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) {
                return false;
            }
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return depth > 0;
}

void SGFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    fullPathCache.clear();
    searchResolutionsOrderArray.clear();
    bool sawEmpty = false;
    for (const std::string& entry : searchResolutionsOrder) {
        if (entry.empty()) {
            sawEmpty = true;
            searchResolutionsOrderArray.push_back(entry);
        } else {
            searchResolutionsOrderArray.push_back(endsWithSlash(entry) ? entry : entry + "/");
        }
    }
    // The plain folder is always a candidate: {"hd"} becomes {"hd/", ""}, while an empty entry
    // given by the caller keeps its own rank.
    if (!sawEmpty) {
        searchResolutionsOrderArray.emplace_back();
    }
}

void SGFileUtils::addSearchResolutionsOrder(const char* order) {
    searchResolutionsOrderArray.emplace_back(order ? order : "");
}

const std::vector<std::string>& SGFileUtils::getSearchResolutionsOrder() {
    return searchResolutionsOrderArray;
}

// Entries end in a slash because getPathForFilename joins the pieces by plain concatenation.
// Relative paths go under defaultResRootPath: with root "/app/", "ui" becomes "/app/ui/".
std::string SGFileUtils::searchPathEntry(const std::string& path) {
    std::string entry = isAbsolutePath(path) ? path : defaultResRootPath + path;
    if (!entry.empty() && !endsWithSlash(entry)) {
        entry += '/';
    }
    return entry;
}

void SGFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    fullPathCache.clear();
    searchPathArray.clear();
    bool sawRoot = false;
    for (const std::string& path : searchPaths) {
        std::string entry = searchPathEntry(path);
        sawRoot = sawRoot || entry == defaultResRootPath;
        searchPathArray.push_back(std::move(entry));
    }
    // The root is appended last when not listed, so the caller's folders take precedence over it.
    if (!sawRoot) {
        searchPathArray.push_back(defaultResRootPath);
    }
}

void SGFileUtils::addSearchPath(const char* path) {
    searchPathArray.push_back(searchPathEntry(path ? path : ""));
}

void SGFileUtils::removeSearchPath(const char* path) {
    // Normalising as addSearchPath does lets "ui" remove an entry added as "ui/". Only the first
    // match goes; an unknown path changes nothing.
    const std::string entry = searchPathEntry(path ? path : "");
    const auto found = std::find(searchPathArray.begin(), searchPathArray.end(), entry);
    if (found != searchPathArray.end()) {
        searchPathArray.erase(found);
    }
}

const std::vector<std::string>& SGFileUtils::getSearchPaths() {
    return searchPathArray;
}

bool SGFileUtils::isAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

void SGFileUtils::setPopupNotify(bool notify) {
    g_popupNotify = notify;
}

bool SGFileUtils::isPopupNotify() {
    return g_popupNotify;
}

std::string SGFileUtils::getFileExtension(const std::string& filePath) {
    const std::string::size_type slash = filePath.rfind('/');
    const std::string::size_type nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string::size_type dot = filePath.rfind('.');
    // A dot before the last slash belongs to a folder, so "a.b/c" has no extension, while
    // "Pic.TAR.GZ" gives ".gz".
    if (dot == std::string::npos || dot < nameStart) {
        return std::string();
    }
    std::string extension = filePath.substr(dot);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

std::string SGFileUtils::platformPath(const std::string& path) {
    return path;
}

std::string SGFileUtils::getNewFilename(const char* filename) {
    const std::string name = filename ? filename : "";
    if (filenameLookupDict) {
        const SGString* value = dynamic_cast<const SGString*>(filenameLookupDict->objectForKey(name));
        // A missing, non-string or empty alias falls back to the requested name.
        if (value && value->length() > 0) {
            return value->getString();
        }
    }
    return name;
}

// The resolution folder goes between the name's own folder and the file: "ui/x.png" with "hd/"
// under "/a/" becomes "/a/ui/hd/x.png".
std::string SGFileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                            const std::string& searchPath) {
    const std::string::size_type slash = filename.rfind('/');
    std::string folder;
    std::string file = filename;
    if (slash != std::string::npos) {
        folder = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    return getFullPathForDirectoryAndFilename(searchPath + folder + resolutionDirectory, file);
}

// An empty result means not found, which sends fullPathForFilename on to its next candidate.
std::string SGFileUtils::getFullPathForDirectoryAndFilename(const std::string& directory, const std::string& filename) {
    const std::string path = directory + filename;
    return isFileExist(path) ? path : std::string();
}

// Null makes loadFilenameLookupDictionaryFromFile return early with the aliases unchanged.
SGDictionary* SGFileUtils::createSGDictionaryWithContentsOfFile(const std::string&) {
    return nullptr;
}

SGDictionary* SGFileUtils::createSGDictionaryWithData(const unsigned char*, std::size_t) {
    return nullptr;
}

bool SGFileUtils::writeToFile(SGDictionary*, const std::string&) {
    return false;
}

SGArray* SGFileUtils::createSGArrayWithContentsOfFile(const std::string&) {
    return nullptr;
}

int SGFileUtils::reservedOperation() {
    return 0;
}

} // namespace sg
