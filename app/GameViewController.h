#pragma once

#include <memory>
#include <string>

#include "app/PlatformTouch.h"
#include "engine/platform/SGInterfaceOrientation.h"

namespace sg {
class SGSDLGLContext;
}

namespace kx {

// The shell's view controller: creates the OpenGL ES 2.0 context and runs the start-up, draws
// each engine frame, forwards touches to the GL view adapter and answers the orientation
// questions. At most one lives at a time; the runtime reaches it through shared(). Main thread
// only.
class GameViewController {
public:
    static constexpr int kPreferredFramesPerSecond = 60;
    // Touches forwarded per call; further touches of one event are ignored.
    static constexpr int kMaxTouches = 10;
    static constexpr int kInterfaceOrientationMaskPortrait = 2;
    static constexpr int kInterfaceOrientationMaskLandscape = 24;

    // A controller whose view is width x height pixels, in a window or, headless, offscreen, when
    // the game names no orientation; otherwise the game's design size in its orientation.
    GameViewController(int width, int height, bool headless);
    ~GameViewController();

    // The live controller, or null.
    static GameViewController* shared();

    // The start-up: the model store cleared, switched to archive mode when "data/data.pkg" reads
    // as non-empty data (else loose files under "data"), and its start-up load run with the archive
    // key; then the GL context (24-bit depth, current) in a view sized by the start-up general
    // settings (viewSize); last the shared application's run, which launches the runtime. Without a
    // context it logs "Failed to create ES context" and stops there, returning false;
    // contextError() tells why. A failed start-up load is logged and the store left empty; without
    // any game data one line says so; both carry on without a game. A window (not headless) is
    // resizable, fitted to the display, and opens fullscreen when setStartsFullscreen asked for it.
    bool viewDidLoad();
    // The view's size for the general settings' "Orientation": 1136 x 640 landscape (1), 640 x
    // 1136 portrait (0); false, leaving the size as it is, for any other value.
    static bool viewSize(int orientationSetting, int& width, int& height);
    void setStartsFullscreen(bool fullscreen) { m_startsFullscreen = fullscreen; }
    // The view's first size in pixels in place of the game's own (a window is still fitted to the
    // display); a side of 0 or less keeps the game's size.
    void setInitialSize(int width, int height) {
        m_initialWidth = width;
        m_initialHeight = height;
    }
    // The drawable changed size (a resized or fullscreen window): the GL view takes the new frame
    // size and the runtime fits its design resolution to it again.
    void viewDidResize();
    // Switches the window between desktop fullscreen and windowed; headless only logs.
    void setFullscreen(bool fullscreen);
    // The exit button's request: the shell ends the frame loop orderly at its next event poll.
    void requestExit() { m_exitRequested = true; }
    bool isExitRequested() const { return m_exitRequested; }
    // One engine frame: clear colour (0, 0, 0, 1) and depth, the director's viewport and main loop.
    void drawInRect();
    // Takes a pending share request: the frame drawn next is its picture, and the message and the
    // picture go to the share folder (this platform's share sheet) right after that frame is drawn.
    void update();
    // Keeps the message for the next update; a second request replaces the first.
    void scheduleOpenShareWidget(const char* message);

    // Each hands the first kMaxTouches touches to the shared GL view adapter.
    void touchesBegan(const PlatformTouch* touches, int count);
    void touchesMoved(const PlatformTouch* touches, int count);
    void touchesEnded(const PlatformTouch* touches, int count);
    void touchesCancelled(const PlatformTouch* touches, int count);

    // Orientation mask for the general settings' "Orientation": 1 landscape, 0 portrait, else 0.
    static int supportedInterfaceOrientations(int orientationSetting);
    // Landscape games accept both landscape orientations, portrait games both portrait ones.
    static bool shouldAutorotateToInterfaceOrientation(int orientationSetting,
                                                       sg::SGInterfaceOrientation orientation);

    // The context, null before viewDidLoad or when it could not be made.
    sg::SGSDLGLContext* context() const { return m_context.get(); }
    const std::string& contextError() const { return m_contextError; }
    bool isShareWidgetScheduled() const { return m_sheduledForShareWidget; }
    const std::string& shareMessage() const { return m_shareMessage; }

    GameViewController(const GameViewController&) = delete;
    GameViewController& operator=(const GameViewController&) = delete;

private:
    // The store's part of the start-up, run with the context current.
    void loadStartupModels();
    void presentShare();

    static GameViewController* s_shared;

    int m_width;
    int m_height;
    bool m_headless;
    bool m_startsFullscreen = false;
    int m_initialWidth = 0;
    int m_initialHeight = 0;
    bool m_exitRequested = false;
    bool m_sheduledForShareWidget = false;
    bool m_sharePresenting = false;
    std::string m_shareMessage;
    std::string m_contextError;
    std::unique_ptr<sg::SGSDLGLContext> m_context;
};

} // namespace kx
