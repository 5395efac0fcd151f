#pragma once

namespace kx {

// While alive, keeps the Wayland client library's own lines (it writes them straight to standard
// error, such as "error: XDG_RUNTIME_DIR is invalid or not set in the environment.") out of the
// output while SDL tries its drivers: a window that cannot open is the player's to report, in its
// own line. Where SDL_VIDEODRIVER names a driver that shows nothing, which may then play without a
// window, the library speaks as it always does: its line says why the drivers before could not
// start. So it does outside this scope. Main thread only; one at a time.
class WaylandProbeQuiet {
public:
    WaylandProbeQuiet();
    ~WaylandProbeQuiet();

    WaylandProbeQuiet(const WaylandProbeQuiet&) = delete;
    WaylandProbeQuiet& operator=(const WaylandProbeQuiet&) = delete;
};

} // namespace kx
