#pragma once

#include <string>

namespace kx {

// The shell's own logging call. It writes the log's line format, "[DARidevi] - <message>\n", to
// standard output but never cuts the message (the runtime's logger keeps 254 bytes): a game's long
// alert text or a deep game folder stays whole, and its last character with it. Like the runtime's
// logger it goes out through the engine's log writer (sg::SGLog), which escapes the message once:
// pass a game's texts, paths and the command line's text unescaped.
void shellLog(const std::string& message);

} // namespace kx
