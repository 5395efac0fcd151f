#include "app/sdl/WaylandProbeQuiet.h"

#include <wayland-client-core.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "app/sdl/AskedVideoDrivers.h"

namespace kx {

namespace {

// The library may log from any thread.
std::atomic<bool> g_quiet{false};

// As the library's own handler writes, unless quiet.
__attribute__((format(printf, 1, 0))) void writeUnlessQuiet(const char* format, va_list arguments) {
    if (!g_quiet.load()) {
        std::vfprintf(stderr, format, arguments);
    }
}

} // namespace

WaylandProbeQuiet::WaylandProbeQuiet() {
    if (AskedVideoDrivers::fromEnvironment().namesOneThatShowsNothing()) {
        return;
    }
    // The library is the one SDL loads at run time: the handler stays with it for the process.
    wl_log_set_handler_client(writeUnlessQuiet);
    g_quiet.store(true);
}

WaylandProbeQuiet::~WaylandProbeQuiet() {
    g_quiet.store(false);
}

} // namespace kx
