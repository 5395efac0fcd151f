#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ApplicationStateTracker.h"
#include "app/FrameDriver.h"
#include "app/GameViewController.h"
#include "app/ShellInputGate.h"
#include "app/sdl/SDLGamepads.h"

union SDL_Event;

namespace kx {

class CommandLine;
class ShellAlertPresenter;

// The Linux shell over SDL: one window (or, headless, an offscreen surface) with the GL context,
// whose events become application-state changes and touches, and whose frames the frame loop
// drives. Window focus lost and gained are resign-active and become-active; minimised and restored
// are entering the background and the foreground; a new window size refits the game's design
// resolution. The left mouse button is one touch; touch-screen fingers are touches of their own.
// Keyboard keys and game-controller buttons become key codes (KeyMap) for the keypad handling and
// the buttons' keyboard keys (KeyRouter); held keys do not repeat. The runtime's alerts are a modal
// panel drawn over each frame (ShellAlertPresenter); nothing reaches the game while one is open
// (ShellInputGate: the game's touches are cancelled when it opens, keys pressed or held then reach
// the game not even on their release), and closing the window does not wait for it. The
// window opens in the game's orientation, fullscreen when the game stored that flag; the game's exit
// button ends the frame loop as closing the window does. Every orderly end (the window closed,
// SIGTERM, SIGINT or SIGHUP, the exit button, the frame limit) first sends the game to the
// background, which pauses and saves it, and then terminates. Main thread only.
class Shell : public FrameDriver {
public:
    // The window's size for a game that names no orientation.
    static constexpr int kWindowWidth = 1136;
    static constexpr int kWindowHeight = 640;
    static constexpr double kPausedFrameInterval = 0.25;
    // Touch id of the left mouse button.
    static constexpr std::int32_t kMouseTouchId = -1;

    // Runs the player as the options say: reads the input file, enters the game folder, starts the
    // shell and drives frames. Errors print one line "kxplayer: ..." to stderr. Returns the exit
    // status: 0 done (frame limit, window closed, the game's exit button, SIGTERM, SIGINT or
    // SIGHUP), 1 a failure while running, 2 an unusable input file, screenshot folder or game folder
    // at start-up, or a window with no display to show it (SDL fell back to a driver that shows
    // nothing, unasked, or the window drivers SDL_VIDEODRIVER names found none).
    static int run(const CommandLine& options);

    explicit Shell(bool headless);
    ~Shell() override;

    // Connects the runtime's services to the shell, then the start-up of the view controller;
    // false when no GL context could be made.
    bool start();
    const std::string& startError() const { return m_controller.contextError(); }

    // The end of a run: the background step (pause and save) unless already in the background, then
    // termination (the user defaults not yet on disk are written). Safe to call more than once.
    void end();

    bool pollEvents() override;
    void deliverTouches(InputEvent::Kind phase, int count, const std::int32_t* ids,
                        const float* xs, const float* ys) override;
    void deliverApplicationState(InputEvent::Kind change) override;
    void deliverKey(InputEvent::Kind phase, const KeyCodes& codes) override;
    void deliverAlertAnswer(int buttonIndex) override;
    // The number of alert-answer lines of the input script.
    void setScriptedAlertAnswers(int count);
    void drawFrame(double now) override;
    bool writeScreenshot(const std::string& path, std::string& error) override;
    void presentFrame() override;
    // 1/60 s while active, 1/4 s otherwise.
    double frameInterval() const override;

private:
    // False for the quit request.
    bool handleEvent(const SDL_Event& event);
    void mouseTouch(InputEvent::Kind phase, int windowX, int windowY);
    // Ends the mouse touch as cancelled when the window loses it while the button is held.
    void cancelMouseTouch();
    void touch(InputEvent::Kind phase, const PlatformTouch& platformTouch);
    // One touch set through the gate: to the panel, to the game or nowhere.
    void touchSet(InputEvent::Kind phase, const std::vector<PlatformTouch>& touches);
    void forwardTouches(InputEvent::Kind phase, const std::vector<PlatformTouch>& touches);
    void key(bool down, const KeyCodes& codes);
    // When an alert opened since the last look, cancels the touches the game holds and keeps the
    // held keys from it.
    void noticeAlert();
    // Says once, in the log, that the sound device was lost during the run.
    void noticeSoundLoss();

    AppDelegate m_appDelegate;
    ApplicationStateTracker m_states;
    GameViewController m_controller;
    bool m_headless;
    std::shared_ptr<ShellAlertPresenter> m_alerts;
    ShellInputGate m_gate;
    unsigned m_alertOpenings = 0;
    SDLGamepads m_gamepads;
    bool m_mouseDown = false;
    bool m_terminated = false;
    bool m_soundLost = false;
    PlatformTouch m_lastMouseTouch;
};

} // namespace kx
