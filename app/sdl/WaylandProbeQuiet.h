#pragma once

namespace kx {

// While alive, keeps the Wayland client library's own lines (it writes them straight to standard
// error, such as "error: XDG_RUNTIME_DIR is invalid or not set in the environment.") out of the
// output where a display SDL cannot open is the player's to report, in its own line (see
// playerReportsTheDisplay). Where the user's SDL_VIDEODRIVER also names a driver that shows nothing
// or one SDL does not know, or names drivers while a display is named, the library speaks as it
// always does; so it does outside this scope. Main thread only; one at a time.
class WaylandProbeQuiet {
public:
    WaylandProbeQuiet();
    ~WaylandProbeQuiet();

    // Whether a window's display that SDL cannot open is the player's to report: SDL_VIDEODRIVER
    // names no driver (SDL tries its own in turn, falling back to one that shows nothing), or it
    // names only drivers SDL knows that show a window (its names match in any case, as SDL's do)
    // while neither DISPLAY nor WAYLAND_DISPLAY names a display.
    static bool playerReportsTheDisplay();

    WaylandProbeQuiet(const WaylandProbeQuiet&) = delete;
    WaylandProbeQuiet& operator=(const WaylandProbeQuiet&) = delete;
};

} // namespace kx
