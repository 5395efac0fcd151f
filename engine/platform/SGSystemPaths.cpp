/*
 * Builds each folder path from an environment variable or a fallback under the home folder, and
 * separately creates folders one path level at a time.
 */
#include "engine/platform/SGSystemPaths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sg {

namespace {

const char* const kProgramFolder = "/kxplayer";

std::string homePath() {
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return home;
    }
    const passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir && *entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/tmp";
}

std::string basePath(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    // A relative value is ignored. With HOME=/home/u and XDG_CACHE_HOME unset, the base becomes
    // "/home/u/.cache".
    std::string base = value && value[0] == '/' ? std::string(value) : homePath() + fallbackUnderHome;
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    // Emptied so that the result is "/kxplayer" and not "//kxplayer".
    if (base == "/") {
        base.clear();
    }
    return base + kProgramFolder;
}

} // namespace

std::string SGSystemPaths::dataPath() {
    return basePath("XDG_DATA_HOME", "/.local/share");
}

std::string SGSystemPaths::cachesPath() {
    return basePath("XDG_CACHE_HOME", "/.cache");
}

std::string SGSystemPaths::configPath() {
    return basePath("XDG_CONFIG_HOME", "/.config");
}

bool SGSystemPaths::makeDirectories(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    std::string::size_type position = 0;
    while (true) {
        // For "/a/b" the search starts at 1, so the leading slash is skipped and the folders made
        // are "/a", then "/a/b".
        position = path.find('/', position + 1);
        const std::string part = path.substr(0, position);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (position == std::string::npos) {
            break;
        }
    }
    // EEXIST also covers a plain file of that name, so the type is checked here.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace sg
