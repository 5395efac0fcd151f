#pragma once

#include <signal.h>

namespace kx {

// The signals that ask the player to stop: SIGTERM, SIGINT (Ctrl-C) and SIGHUP (the terminal the
// player runs in was closed), all three taken alike from main's first line on. The handler only notes
// the stop; the player ends its orderly way wherever it has got to: before the window and the game's
// loading while it starts, through the background's save once it plays. SDL installs no handler of
// its own over them (it takes only signals still at their default). Process-wide.
class StopSignals {
public:
    // Notes the three signals from now on instead of dying of them. One the process started with
    // ignored (nohup, a background job of a script) stays ignored.
    static void catchSignals();
    // Whether one came since catchSignals(). Further ones only note it again: none cuts the way out
    // short.
    static bool received();
    // The three, for a wait that takes them (a child's answer awaited with them blocked around it).
    static const sigset_t& signals();
};

} // namespace kx
