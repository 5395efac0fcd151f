#pragma once

#include <memory>
#include <string>

#include "engine/platform/SGFrameFence.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/sdl/SGSDLVideo.h"

struct SDL_Window;

namespace sg {

// The SDL2 backend of SGGLContext: an OpenGL ES 2.0 context (24-bit depth) in an SDL window.
// Headless, SDL's "offscreen" video driver is chosen unless SDL_VIDEODRIVER names others (see
// SGSDLVideo::chooseDriver), and the window stays hidden. Offscreen, the software rasteriser draws on
// the calling thread alone when the program prepared the driver (see prepareDriver); where the user
// kept its render threads, each frame is finished after its present instead (see
// finishesEachFrame). Owns its window and context and holds SDL's video subsystem while alive.
class SGSDLGLContext : public SGGLContext {
public:
    // How a window (never a headless surface) opens.
    struct WindowOptions {
        // The size is scaled down, keeping its ratio, until the window fits the display's usable area.
        bool fitToDisplay = false;
        bool resizable = false;
        // Fullscreen at the desktop's resolution.
        bool fullscreen = false;
    };

    ~SGSDLGLContext() override;

    // Null on failure; the reason goes to SGGLContext::lastError().
    static std::unique_ptr<SGSDLGLContext> create(int width, int height, bool headless,
                                                  const char* title, const WindowOptions& options);
    // A fixed-size window that opens windowed.
    static std::unique_ptr<SGSDLGLContext> create(int width, int height, bool headless,
                                                  const char* title);

    // Starts SDL's video as create() with this headless flag starts it and prepares the GL driver
    // for the driver SDL picked (SGRasteriserThreads::prepare: no render threads of the software
    // rasteriser for "offscreen", unless the user gave LP_NUM_THREADS). Returns the hold on the
    // video, so that contexts made while it lives draw through that driver; null when the video
    // cannot start (create() reports why). Sets the environment: call it while the program has one
    // thread, before any GL driver starts (the player's shell and the test and benchmark mains do).
    // create() never sets it: it may run beside other threads.
    static std::unique_ptr<SGSDLVideo> prepareDriver(bool headless);

    // Whether SDL's video driver of that name shows nothing on any screen: "offscreen", "dummy"
    // and "evdev" (no picture, only the console's input).
    static bool showsNothing(const std::string& driver);

    // The largest size of width:height that fits in a usable area of areaWidth x areaHeight,
    // never larger than width x height itself; at least 1 x 1.
    static void fitSize(int& width, int& height, int areaWidth, int areaHeight);

    // Desktop fullscreen or back to the window; false (with SGGLContext::lastError()) when SDL
    // refuses. Headless surfaces stay as they are and answer true.
    bool setFullscreen(bool fullscreen);

    bool makeCurrent() override;
    // Presents, then waits until the frame before this one is drawn: at most one frame stays queued.
    // With finishesEachFrame(), waits until this frame is drawn before its fence is put down.
    void swapBuffers() override;
    int getWidthInPixels() const override;
    int getHeightInPixels() const override;
    void* getProcAddress(const char* name) const override;
    bool isHeadless() const override;

    // Whether each present waits for the whole frame (glFinish, SGFrameFence::setFinishEachFrame):
    // SDL's "offscreen" driver over the software rasteriser with render threads of its own
    // (LP_NUM_THREADS not 0). No render thread then still works when the frame's fence is made,
    // waited for and deleted.
    bool finishesEachFrame() const;

    // The window, for the shell's event handling; owned by this context.
    SDL_Window* getWindow() const;

    SGSDLGLContext(const SGSDLGLContext&) = delete;
    SGSDLGLContext& operator=(const SGSDLGLContext&) = delete;

private:
    SGSDLGLContext() = default;

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_headless = false;
    // Null only while create() has not started the video yet.
    std::unique_ptr<SGSDLVideo> m_video;
    SGFrameFence m_frameFence;
};

}  // namespace sg
