#include "app/sdl/WaylandProbeQuiet.h"

#include <SDL2/SDL.h>
#include <wayland-client-core.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/platform/sdl/SGSDLGLContext.h"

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

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// SDL's name of the video driver that the entry names, as SDL matches it (any case, whole name);
// empty for a name SDL does not know.
std::string knownDriver(const std::string& entry) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        if (driver.size() == entry.size() && SDL_strncasecmp(driver.c_str(), entry.c_str(), entry.size()) == 0) {
            return driver;
        }
    }
    return std::string();
}

} // namespace

bool WaylandProbeQuiet::playerReportsTheDisplay() {
    if (!isSet("SDL_VIDEODRIVER")) {
        return true;
    }
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY")) {
        return false;
    }
    // SDL skips the empty names of its comma-separated list.
    const std::string asked = std::getenv("SDL_VIDEODRIVER");
    bool named = false;
    std::size_t start = 0;
    while (start <= asked.size()) {
        const std::size_t comma = asked.find(',', start);
        const std::size_t end = comma == std::string::npos ? asked.size() : comma;
        const std::string entry = asked.substr(start, end - start);
        if (!entry.empty()) {
            const std::string driver = knownDriver(entry);
            if (driver.empty() || sg::SGSDLGLContext::showsNothing(driver)) {
                return false;
            }
            named = true;
        }
        start = end + 1;
    }
    return named;
}

WaylandProbeQuiet::WaylandProbeQuiet() {
    if (!playerReportsTheDisplay()) {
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
