#pragma once

#include <string>

namespace sg {

// SDL's video subsystem, started as a GL context of SGSDLGLContext starts it and held while this
// lives: every context made meanwhile draws through the driver SDL picked at the start.
class SGSDLVideo {
public:
    // Starts the video (SDL counts the starts) for a headless surface or a window; chooseDriver()
    // first when it is not running yet.
    explicit SGSDLVideo(bool headless);
    ~SGSDLVideo();

    // False when SDL's video could not start (SDL_GetError() says why).
    bool started() const { return m_started; }
    // The driver SDL picked, as SDL names it; empty when the video did not start.
    const std::string& driver() const { return m_driver; }
    // Whether that driver can make OpenGL contexts at all, as SDL says before any GL library is
    // loaded (its "dummy" and "evdev" drivers cannot); false when the video did not start. Loads
    // nothing and starts no thread.
    bool drawsOpenGL() const;

    // How SDL picks its driver at the next start: headless, "offscreen" unless SDL_VIDEODRIVER names
    // drivers (an empty one names none, and headless needs no display); for a window, the drivers
    // SDL_VIDEODRIVER names, in turn, or else SDL's own order. No effect on a running video.
    static void chooseDriver(bool headless);

    SGSDLVideo(const SGSDLVideo&) = delete;
    SGSDLVideo& operator=(const SGSDLVideo&) = delete;

private:
    bool m_started = false;
    std::string m_driver;
};

}  // namespace sg
