#pragma once

#include <string>

namespace kxtest {

// The path of the program of that name that the PATH names first, or empty when none does.
std::string programOnPath(const std::string& name);

} // namespace kxtest
