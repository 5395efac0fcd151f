#pragma once

#include <string>

namespace kx {

// What one video driver that SDL_VIDEODRIVER names lacks to open a window here, judged from what
// that driver itself reads, as SDL 2.26 and its libraries read it, and from what the system has
// there (sockets, graphics cards), never from another driver's variables: x11 reads DISPLAY alone;
// wayland, WAYLAND_DISPLAY ("wayland-0" when unset), in XDG_RUNTIME_DIR unless absolute; KMSDRM
// neither, only the cards under /dev/dri. For a run whose video could not start with the names, or
// started on one that draws no OpenGL: it says nothing of whether a driver would start.
class VideoDriverLack {
public:
    // name as SDL_VIDEODRIVER lists it (any case, spaces kept).
    explicit VideoDriverLack(const std::string& name);

    // Such as "x11 cannot open an X display: DISPLAY, which names it, is unset", the name as given.
    const std::string& what() const { return m_what; }
    // What the user may set or start for this driver to open a window, such as "set DISPLAY to a
    // running X display"; empty where only another driver helps (a name SDL lacks, a card missing).
    const std::string& remedy() const { return m_remedy; }

private:
    void judgeX11(const std::string& name);
    void judgeWayland(const std::string& name);
    void judgeKmsdrm(const std::string& name);

    std::string m_what;
    std::string m_remedy;
};

} // namespace kx
