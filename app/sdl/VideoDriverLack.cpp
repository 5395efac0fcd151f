#include "app/sdl/VideoDriverLack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/sdl/AskedVideoDrivers.h"
#include "engine/platform/sdl/SGSDLGLContext.h"

namespace kx {

namespace {

// Whether the path is a socket (a server's, or one left behind by a server that ended).
bool isSocket(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Whether a process of this network namespace listens on the abstract socket "@name" (where the X
// library looks first); false where /proc/net/unix cannot be read.
bool abstractSocketListed(const std::string& name) {
    std::ifstream sockets("/proc/net/unix");
    const std::string wanted = " @" + name;
    std::string line;
    while (std::getline(sockets, line)) {
        if (line.size() >= wanted.size() && line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0) {
            return true;
        }
    }
    return false;
}

// The socket of the local X display DISPLAY names (":N", ":N.S", "unix:N"), as the X library finds
// it; empty for another host's display or a value of another form.
std::string localXSocket(const std::string& display) {
    const std::size_t colon = display.find(':');
    if (colon == std::string::npos || (colon != 0 && display.compare(0, colon, "unix") != 0)) {
        return std::string();
    }
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        return std::string();
    }
    return "/tmp/.X11-unix/X" + number;
}

// Whether a line of the connector's status file says a screen is connected.
bool connectorConnected(const std::filesystem::path& connector) {
    std::ifstream status(connector / "status");
    std::string line;
    return std::getline(status, line) && line == "connected";
}

// The graphics cards under /dev/dri ("card" and a number, as SDL looks for them), in order.
std::vector<std::string> graphicsCards() {
    std::vector<std::string> cards;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) == 0) {
            cards.push_back(entry.path().string());
        }
    }
    std::sort(cards.begin(), cards.end());
    return cards;
}

// Whether the kernel says a screen is connected to the card (/sys/class/drm/cardN-CONNECTOR/status).
bool screenConnectedTo(const std::string& card) {
    const std::string prefix = std::filesystem::path(card).filename().string() + "-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/drm", error)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0 && connectorConnected(entry.path())) {
            return true;
        }
    }
    return false;
}

} // namespace

VideoDriverLack::VideoDriverLack(const std::string& name) {
    const std::string driver = AskedVideoDrivers::sdlDriver(name);
    if (driver.empty()) {
        m_what = "\"" + name + "\" is no video driver SDL has";
    } else if (driver == "x11") {
        judgeX11(name);
    } else if (driver == "wayland") {
        judgeWayland(name);
    } else if (driver == "KMSDRM") {
        judgeKmsdrm(name);
    } else if (sg::SGSDLGLContext::showsNothing(driver) && driver != "offscreen") {
        // SDL starts these only when SDL_VIDEODRIVER names them alone; either way, no window.
        m_what = name + " draws no OpenGL";
    } else {
        m_what = name + " could not start";
    }
}

void VideoDriverLack::judgeX11(const std::string& name) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        m_what = name + " cannot open an X display: DISPLAY, which names it, is " +
                 (display == nullptr ? "unset" : "empty");
        m_remedy = "set DISPLAY to a running X display";
        return;
    }
    const std::string socket = localXSocket(display);
    const bool listening = socket.empty() || isSocket(socket) || abstractSocketListed(socket);
    m_what = name + " cannot open the X display \"" + display + "\" named by DISPLAY: " +
             (listening ? "no server answers there, or it refused the player" : "no X server listens at " + socket);
    m_remedy = "name a running X display in DISPLAY";
}

void VideoDriverLack::judgeWayland(const std::string& name) {
    const char* named = std::getenv("WAYLAND_DISPLAY");
    const std::string display = named != nullptr ? named : "wayland-0";
    const std::string which = named != nullptr ? "the Wayland display \"" + display + "\" named by WAYLAND_DISPLAY"
                                               : "the default Wayland display \"" + display + "\"";
    m_remedy = "name a running Wayland compositor in WAYLAND_DISPLAY";
    std::string socket = display;
    if (display.empty() || display[0] != '/') {
        // The library finds a relative name only in an absolute XDG_RUNTIME_DIR.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || runtime[0] != '/') {
            m_what = name + " cannot find " + which + ": XDG_RUNTIME_DIR, the folder of its socket, is " +
                     (runtime == nullptr ? "unset" : "no absolute path");
            m_remedy = "set XDG_RUNTIME_DIR to the folder of a running Wayland compositor's socket";
            return;
        }
        socket = std::string(runtime) + "/" + display;
    }
    m_what = name + " cannot open " + which + ": " +
             (isSocket(socket) ? "the compositor at " + socket + " does not answer, or it refused the player"
                               : "no Wayland compositor listens at " + socket);
}

void VideoDriverLack::judgeKmsdrm(const std::string& name) {
    // SDL takes the first card it may open read and write, with a screen connected, whose control
    // it can take from other programs (a display server holds it while it runs).
    const std::vector<std::string> cards = graphicsCards();
    if (cards.empty()) {
        m_what = name + " finds no graphics card under /dev/dri";
        return;
    }
    std::string refused;
    std::vector<std::string> openable;
    for (const std::string& card : cards) {
        if (::access(card.c_str(), R_OK | W_OK) == 0) {
            openable.push_back(card);
        } else if (refused.empty()) {
            refused = card + " (" + std::strerror(errno) + ")";
        }
    }
    if (openable.empty()) {
        m_what = name + " may not open " + refused;
        return;
    }
    for (const std::string& card : openable) {
        if (screenConnectedTo(card)) {
            m_what = name + " cannot take " + card + ", to which a screen is connected: another program, such as "
                     "a display server, holds it";
            return;
        }
    }
    m_what = name + " finds no screen connected to " + openable.front() +
             (openable.size() > 1 ? " or the other cards under /dev/dri" : "");
}

} // namespace kx
