#pragma once

#include <string>
#include <vector>

namespace kxtest {

// The names in folder that start with prefix, in byte order; none when the folder cannot be read.
std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix);

} // namespace kxtest
