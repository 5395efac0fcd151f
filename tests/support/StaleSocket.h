#pragma once

#include <string>

namespace kxtest {

// Leaves a Unix socket at the path that nobody serves, as a server that ended leaves its own: a
// connection to it is refused. False, with errno set, where it could not be made.
bool leaveStaleSocket(const std::string& path);

} // namespace kxtest
