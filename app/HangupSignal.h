#pragma once

namespace kx {

// The terminal's hang-up (SIGHUP: the terminal the player runs in was closed) as a request to end,
// taken as SDL takes SIGTERM and SIGINT: the handler only notes it, and the shell ends its orderly
// way at its next look. Left to its default, SIGHUP would end the process at once, unsaved: SDL does
// not catch it. Process-wide; the handler only stores a flag.
class HangupSignal {
public:
    // Notes SIGHUP from now on instead of dying of it. One the process started with ignored (nohup, a
    // script that guards its player) stays ignored.
    static void catchSignal();
    // Whether a SIGHUP came since catchSignal(). Further ones only note it again: none cuts the way
    // out short.
    static bool received();
};

} // namespace kx
