/*
 * Tries the PATH folders in order and returns the first match that access() reports as executable.
 */
#include "tests/support/ProgramOnPath.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace kxtest {

std::string programOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string program = folder + "/" + name;
        // An empty PATH part, as in "/bin::/usr/bin", is skipped rather than read as the current
        // folder.
        if (!folder.empty() && ::access(program.c_str(), X_OK) == 0) {
            return program;
        }
    }
    return std::string();
}

} // namespace kxtest
