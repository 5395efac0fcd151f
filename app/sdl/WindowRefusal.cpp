#include "app/sdl/WindowRefusal.h"

#include <cstdlib>
#include <vector>

#include "app/sdl/AskedVideoDrivers.h"
#include "app/sdl/VideoDriverLack.h"
#include "engine/platform/sdl/SGSDLGLContext.h"
#include "engine/platform/sdl/SGSDLVideo.h"

namespace kx {

namespace {

// The display variable's value, empty when it is unset.
std::string displayVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The displays DISPLAY and WAYLAND_DISPLAY name, joined by "nor"; empty where neither does.
std::string namedDisplays() {
    const std::string x11 = displayVariable("DISPLAY");
    const std::string wayland = displayVariable("WAYLAND_DISPLAY");
    std::string named;
    if (!x11.empty()) {
        named = "the X display \"" + x11 + "\" named by DISPLAY";
    }
    if (!wayland.empty()) {
        named += (named.empty() ? "the" : " nor the") + std::string(" Wayland display \"") +
                 wayland + "\" named by WAYLAND_DISPLAY";
    }
    return named;
}

constexpr const char* kNoDisplayNamed = "DISPLAY and WAYLAND_DISPLAY are unset";

// SDL_VIDEODRIVER's value stands in the way: the line quotes it (spaces and empty names show), says
// what each driver it names lacks here, and what to set for them or to change the variable.
std::string askedDriversRefused(const AskedVideoDrivers& asked) {
    const std::vector<std::string> names = asked.distinctNames();
    if (names.empty()) {
        return "SDL_VIDEODRIVER=\"" + asked.value() + "\" names no video driver: change SDL_VIDEODRIVER or unset it, "
               "to play in a window; or unset it and pass --headless to play without one";
    }
    std::string lacks;
    std::string remedies;
    for (const std::string& name : names) {
        const VideoDriverLack lack(name);
        lacks += (lacks.empty() ? "" : "; ") + lack.what();
        if (!lack.remedy().empty() && remedies.find(lack.remedy()) == std::string::npos) {
            remedies += lack.remedy() + ", or ";
        }
    }
    return "SDL_VIDEODRIVER=\"" + asked.value() + "\" opens no window (" + lacks + "): " + remedies +
           "change SDL_VIDEODRIVER or unset it, to play in a window; or unset it and pass --headless to play without "
           "one";
}

// SDL's video, trying its own drivers in turn, did not start, or fell back to one that shows nothing.
std::string ownVideoRefused(const sg::SGSDLVideo* video) {
    const std::string displays = namedDisplays();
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
    // Where the video started, its driver was the last try: each name before it could not start.
    if (video == nullptr || !video->drawsOpenGL()) {
        return askedDriversRefused(asked);
    }
    return std::string();
}

} // namespace kx
