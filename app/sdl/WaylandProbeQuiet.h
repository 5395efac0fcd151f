#pragma once

namespace kx {

// While alive, keeps the Wayland client library's own lines (it writes them straight to standard
// error, such as "error: XDG_RUNTIME_DIR is invalid or not set in the environment.") out of the
// output, where SDL tries its video drivers in turn of its own accord: a display it cannot open
// there is the player's to report, in its own line. Where SDL_VIDEODRIVER names drivers, the user
// chose them, and the library speaks as it always does; so it does outside this scope. Main thread
// only; one at a time.
class WaylandProbeQuiet {
public:
    WaylandProbeQuiet();
    ~WaylandProbeQuiet();

    WaylandProbeQuiet(const WaylandProbeQuiet&) = delete;
    WaylandProbeQuiet& operator=(const WaylandProbeQuiet&) = delete;
};

} // namespace kx
