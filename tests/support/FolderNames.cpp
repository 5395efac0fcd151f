/*
 * Filters a folder's readdir listing by prefix and sorts what is left.
 */
#include "tests/support/FolderNames.h"

#include <algorithm>

#include <dirent.h>

namespace kxtest {

std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* item = readdir(listing)) {
            // rfind at 0 matches only at the start; an empty prefix lets "." and ".." through too.
            if (std::string(item->d_name).rfind(prefix, 0) == 0) {
                names.push_back(item->d_name);
            }
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace kxtest
