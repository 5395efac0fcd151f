#pragma once

namespace kx {

// The signals that ask the player to stop: SIGTERM, SIGINT (Ctrl-C) and SIGHUP (the terminal the
// player runs in was closed), all three taken alike from the process's first instructions on. Until
// the game has loaded (gameLoaded(): its progress is in, so a save would write it) there is nothing
// to save, and one ends the process at once with status 0, wherever it waits, also inside a library
// call on a display or a driver that never answers. From then on one is only noted, and the player
// ends its orderly way, through the background's save. SDL installs no handler of its own over them
// (it takes only signals still at their default). Process-wide.
class StopSignals {
public:
    // Takes the three from now on. One the process started with ignored (nohup, a background job of a
    // script) stays ignored. Every signal the launcher left blocked (the mask is kept across exec) is
    // unblocked, so that one already pending takes effect now. Needs nothing of the C++ runtime's start.
    static void catchSignals();
    // Whether one came once the game had loaded. Further ones only note it again: none cuts the way out
    // short.
    static bool received();
};

} // namespace kx
