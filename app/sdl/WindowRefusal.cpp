#include "app/sdl/WindowRefusal.h"

#include <cstdlib>

#include "app/sdl/AskedVideoDrivers.h"
#include "engine/platform/sdl/SGSDLGLContext.h"
#include "engine/platform/sdl/SGSDLVideo.h"

namespace kx {

namespace {

// The display variable's value, empty when it is unset.
std::string displayVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The displays DISPLAY and WAYLAND_DISPLAY name, joined by the word given; empty where neither does.
std::string namedDisplays(const char* joint) {
    const std::string x11 = displayVariable("DISPLAY");
    const std::string wayland = displayVariable("WAYLAND_DISPLAY");
    std::string named;
    if (!x11.empty()) {
        named = "the X display \"" + x11 + "\" named by DISPLAY";
    }
    if (!wayland.empty()) {
        named += (named.empty() ? "the" : std::string(" ") + joint + " the") + std::string(" Wayland display \"") +
                 wayland + "\" named by WAYLAND_DISPLAY";
    }
    return named;
}

constexpr const char* kNoDisplayNamed = "DISPLAY and WAYLAND_DISPLAY are unset";

// SDL_VIDEODRIVER's value is what stands in the way: the line quotes it (spaces and empty names
// show), says why and where the window would have gone, and to change or unset it.
std::string driversRefused(const AskedVideoDrivers& asked, const std::string& why) {
    const std::string displays = namedDisplays("and");
    return "SDL_VIDEODRIVER=\"" + asked.value() + "\" " + why + " (" + (displays.empty() ? kNoDisplayNamed : displays) +
           "): name drivers that open a window there, such as x11 or wayland, or unset it, to play in a window; "
           "or unset it and pass --headless to play without one";
}

// The video did not start with the drivers SDL_VIDEODRIVER names.
std::string askedVideoRefused(const AskedVideoDrivers& asked) {
    if (asked.names().empty()) {
        return driversRefused(asked, "names no video driver");
    }
    const std::string unknown = asked.firstUnknown();
    if (!unknown.empty()) {
        return driversRefused(asked, "names \"" + unknown + "\", which is no video driver SDL has");
    }
    if (!asked.onlyWindowDrivers()) {
        return driversRefused(asked, "names no driver SDL could start");
    }
    // Window drivers alone, each of which needs a display.
    const std::string displays = namedDisplays("nor");
    if (displays.empty()) {
        return "no display found for SDL_VIDEODRIVER=" + asked.value() + " (" + kNoDisplayNamed + "): set DISPLAY or "
               "WAYLAND_DISPLAY to play in a window, or unset SDL_VIDEODRIVER and pass --headless to play without one";
    }
    return "cannot open " + displays + " with SDL_VIDEODRIVER=" + asked.value() + " (no server answers there, or it "
           "refused the player): name a display that runs, or unset SDL_VIDEODRIVER and pass --headless to play "
           "without one";
}

// SDL's video, trying its own drivers in turn, did not start, or fell back to one that shows nothing.
std::string ownVideoRefused(const sg::SGSDLVideo* video) {
    const std::string displays = namedDisplays("nor");
    if (video == nullptr) {
        return std::string("SDL's video cannot start with any of its drivers (") +
               (displays.empty() ? kNoDisplayNamed : displays) + "): name a display that runs, or pass --headless "
               "to play without one";
    }
    if (displays.empty()) {
        return std::string("no display found (") + kNoDisplayNamed + "): set DISPLAY to play in a window, or pass "
               "--headless to play without one";
    }
    return "cannot open " + displays + " (no server answers there, or it refused the player; SDL's video fell back "
           "to its \"" + video->driver() + "\" driver, which shows nothing): name a display that runs, or pass "
           "--headless to play without one";
}

} // namespace

std::string WindowRefusal::reason(const sg::SGSDLVideo* video) {
    const AskedVideoDrivers asked = AskedVideoDrivers::fromEnvironment();
    if (!asked.asked()) {
        if (video != nullptr && !sg::SGSDLGLContext::showsNothing(video->driver())) {
            return std::string();
        }
        return ownVideoRefused(video);
    }
    if (video == nullptr) {
        return askedVideoRefused(asked);
    }
    if (!video->drawsOpenGL()) {
        return driversRefused(asked, "picks SDL's \"" + video->driver() + "\" video driver, which draws no OpenGL");
    }
    return std::string();
}

} // namespace kx
