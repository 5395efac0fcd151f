#include "app/Shell.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/AlertFont.h"
#include "app/AlertPanel.h"
#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "app/InputScript.h"
#include "app/KXPAppDelegate.h"
#include "app/KeyMap.h"
#include "app/KeyRouter.h"
#include "app/ShellAlertPresenter.h"
#include "app/ShellLog.h"
#include "app/ShellServices.h"
#include "app/StopSignals.h"
#include "app/sdl/WaylandProbeQuiet.h"
#include "app/sdl/WindowRefusal.h"
#include "audio/engine/AudioOutputDevice.h"
#include "audio/engine/OpenALOutputProbe.h"
#include "audio/session/AudioSession.h"
#include "description/store/PlayerLog.h"
#include "engine/base/SGLog.h"
#include "engine/director/SGApplication.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/scheduling/SGTimeOfDay.h"
#include "player/progress/KXPSettingsController.h"
#include "engine/input/AccelerometerDispatcher.h"
#include "engine/platform/SGFileUtilsPosix.h"
#include "engine/platform/SGPNGWriter.h"
#include "engine/store/SGUserDefault.h"
#include "engine/platform/sdl/SGSDLGLContext.h"
#include "engine/platform/sdl/SGSDLVideo.h"
#include "player/services/KXServices.h"
#include "player/progress/KXPSettingsKeys.h"

namespace kx {

namespace {

// The text may quote the command line or the input file: the log's writer escapes it.
void printError(const std::string& text) {
    sg::SGLog::line(stderr, "kxplayer: ", text);
}

// A touch's position in pixels from the window's top left, in design units (y up) as the touch
// dispatch maps it.
sg::SGPoint designPoint(float x, float y) {
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    const sg::SGEGLView* view = director->getOpenGLView();
    if (view == nullptr || !(view->getScaleX() > 0.0f) || !(view->getScaleY() > 0.0f)) {
        return sg::SGPoint(x, y);
    }
    const sg::SGRect& viewport = view->getViewPortRect();
    return director->convertToGL(sg::SGPoint((x - viewport.origin.x) / view->getScaleX(),
                                             (y - viewport.origin.y) / view->getScaleY()));
}

// How long a window's start waits for the sound library's answer (a library stuck on a server that
// never answers would hold it for half a minute).
constexpr int kSoundProbeLimitMilliseconds = 5000;

std::string absolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

} // namespace

int Shell::run(const CommandLine& options) {
    // The drivers are chosen while the process still has one thread, before either starts: here the
    // GL driver's for the video driver SDL picks, which stays the one the player draws through while
    // the video is held here; below, once the run is sure to play, the sound's, where it plays on the
    // null device.
    std::unique_ptr<sg::SGSDLVideo> video;
    {
        // SDL's own tries of drivers say nothing: no display is the player's to say.
        const WaylandProbeQuiet quiet;
        video = sg::SGSDLGLContext::prepareDriver(options.headless);
    }
    InputScript script;
    if (!options.inputFile.empty()) {
        std::string error;
        if (!script.load(options.inputFile, error)) {
            printError(error);
            return 2;
        }
    }

    // Paths given on the command line name files relative to the folder the player started in.
    std::vector<ScreenshotRequest> screenshots = options.screenshots;
    for (ScreenshotRequest& request : screenshots) {
        request.path = absolutePath(request.path);
        const std::filesystem::path folder = std::filesystem::path(request.path).parent_path();
        std::error_code folderError;
        if (!std::filesystem::is_directory(folder, folderError)) {
            printError("cannot write screenshot '" + request.path + "': folder '" +
                       folder.string() + "' does not exist");
            return 2;
        }
    }

    // Relative resource names (data/data.pkg and the loose data files) are looked up in the game
    // folder. The current folder stays the one the player started in: relative paths in the
    // environment (a sound configuration, XDG folders that the libraries read) keep their meaning,
    // and nothing the libraries write lands in the game folder.
    std::error_code canonicalError;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(absolutePath(options.gameDir), canonicalError);
    const std::string gameDir = canonicalError ? absolutePath(options.gameDir) : canonical.string();
    // A folder the player may not search holds no file it can open.
    if (::access(gameDir.c_str(), X_OK) != 0) {
        printError("cannot enter game folder '" + options.gameDir + "': " + std::strerror(errno));
        return 2;
    }
    // A window needs a video that starts and draws OpenGL, and a display: SDL falls back to a driver
    // that shows nothing without one, and a run nobody can see is refused unless the user asked for
    // it. Judged from the try above, before the sound library is asked.
    if (!options.headless) {
        const std::string error = WindowRefusal::reason(video.get());
        if (!error.empty()) {
            printError(error);
            return 2;
        }
    }
    // The sound library is asked only once the run is sure to play: a refused run opens no device and
    // says only why. Its own log stays off standard error (the player says what counts).
    sg::experimental::AudioOutputDevice::quietLibraryLog();
    const std::string soundNote = sg::experimental::AudioOutputDevice::chooseDefaultOutput(
        options.headless, sg::experimental::OpenALOutputProbe(kSoundProbeLimitMilliseconds));
    if (!soundNote.empty()) {
        shellLog("[kxplayer] " + soundNote);
    }
    shellLog("[kxplayer] game folder " + gameDir);
    sg::SGFileUtilsPosix::setResourceRoot(gameDir);

    // Headless, the start-up happens at time 0 of the fixed clock that the frames then step, and
    // the random generator starts from a fixed seed: the same input plays the same game.
    if (options.headless) {
        sg::setTimeOfDaySource([] { return std::int64_t{0}; });
        KXPAppDelegate::setFixedRandomSeed(0u);
        // Refill timers count the same fixed clock instead of the calendar.
        KXPSettingsController::setClock([] {
            sg::SGTimeValue now{};
            sg::getTimeOfDay(&now);
            return static_cast<std::int64_t>(now.seconds);
        });
    }
    Shell shell(options.headless);
    shell.setScriptedAlertAnswers(static_cast<int>(
        std::count_if(script.events().begin(), script.events().end(),
                      [](const InputEvent& event) { return event.kind == InputEvent::Kind::AlertAnswer; })));
    // The fullscreen flag the game stored last time chooses how the window opens.
    const bool fullscreen =
        sg::SGUserDefault::sharedUserDefault()->getBoolForKey(KXPSettingsKeys::fullscreen);
    if (fullscreen) {
        shellLog(std::string("[kxplayer] stored fullscreen flag: on") +
                 (options.headless ? " (headless: no window to switch)" : ""));
    }
    shell.m_controller.setStartsFullscreen(fullscreen);
    shell.m_controller.setInitialSize(options.width, options.height);
    if (!shell.start()) {
        printError("cannot create the OpenGL ES 2.0 context: " + shell.startError());
        return 1;
    }
    if (!sg::SGApplication::sharedApplication()) {
        shellLog("[kxplayer] no game to play yet");
    }

    FrameLoop loop(shell);
    loop.setFrameLimit(options.frames);
    loop.setScreenshots(std::move(screenshots));
    loop.setInputEvents(script.events());
    // Headless runs with a frame limit draw back to back; all headless runs see a fixed 1/60 s step.
    loop.setPaced(!(options.headless && options.frames > 0));
    loop.setFixedClock(options.headless);
    const int status = loop.run();
    if (status != 0) {
        printError(loop.error());
    }
    // Every orderly end, not only the user's quit, keeps the values the game set.
    shell.end();
    return status;
}

Shell::Shell(bool headless)
    : m_states(m_appDelegate),
      m_controller(kWindowWidth, kWindowHeight, headless),
      m_headless(headless),
      m_alerts(std::make_shared<ShellAlertPresenter>(headless)) {
    m_alerts->setActivityQuery([this] { return m_states.isActive(); });
}

Shell::~Shell() {
    // The query reads this shell's states; the presenter may outlive it.
    m_alerts->setActivityQuery(nullptr);
    sg::experimental::AudioSession::setLogSink(nullptr);
    KXServices::shared()->setAlertPresenter(nullptr);
    ShellServices::uninstall();
}

bool Shell::start() {
    // The audio session's notes go to the player's log.
    sg::experimental::AudioSession::setLogSink(
        [](const std::string& line) { playerLog("%s", line.c_str()); });
    ShellServices::install();
    KXServices::shared()->setAlertPresenter(m_alerts);
    // The alert panel's fonts are looked up on a thread of their own from now on.
    AlertFont::shared();
    if (!m_headless) {
        m_gamepads.start();
    }
    const bool started = m_controller.viewDidLoad();
    if (started) {
        // While the game loads, the panel's ASCII is drawn ahead at the view's size.
        AlertPanel::prepareFont();
    }
    return started;
}

void Shell::setScriptedAlertAnswers(int count) {
    m_alerts->setScriptedAnswers(count);
}

void Shell::end() {
    // A stop asked for again on the way out of a loaded game (a terminal's Ctrl-C reaching a script
    // and its player both, a second Ctrl-C) is only noted (StopSignals): the save and the teardown go
    // on. Before the game has loaded, one ends the process: there is nothing to save.
    cancelMouseTouch();
    m_states.enterBackground();
    if (!m_terminated) {
        m_terminated = true;
        sg::experimental::AudioSession::shared().applicationWillTerminate();
    }
    m_appDelegate.applicationWillTerminate();
}

bool Shell::pollEvents() {
    // An alert opened during the last frame cancels the game's touches, then takes a scripted
    // answer at hand.
    noticeAlert();
    m_alerts->update();
    // SIGTERM, SIGINT and a closed terminal's SIGHUP, noted once the game has loaded, end the player
    // as closing the window does.
    if (StopSignals::received()) {
        end();
        return false;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (!handleEvent(event)) {
            return false;
        }
    }
    // The exit button ends the player as closing the window does.
    if (m_controller.isExitRequested()) {
        shellLog("[kxplayer] exit requested by the game");
        end();
        return false;
    }
    return true;
}

bool Shell::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // Closing the window.
        end();
        return false;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            cancelMouseTouch();
            m_states.resignActive();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_states.becomeActive();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            cancelMouseTouch();
            m_states.enterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            m_states.enterForeground();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            m_controller.viewDidResize();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT &&
            !m_mouseDown) {
            m_mouseDown = true;
            mouseTouch(InputEvent::Kind::TouchBegin, event.button.x, event.button.y);
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && m_mouseDown) {
            mouseTouch(InputEvent::Kind::TouchMove, event.motion.x, event.motion.y);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT &&
            m_mouseDown) {
            m_mouseDown = false;
            mouseTouch(InputEvent::Kind::TouchEnd, event.button.x, event.button.y);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (event.key.repeat == 0) {
            const KeyCodes codes = KeyMap::codesForKey(event.key.keysym.sym);
            if (codes.any()) {
                key(event.type == SDL_KEYDOWN, codes);
            }
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        KeyCodes codes;
        bool down = false;
        if (m_gamepads.handle(event, codes, down)) {
            key(down, codes);
        }
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        sg::SGSDLGLContext* context = m_controller.context();
        PlatformTouch finger;
        finger.id = static_cast<std::int32_t>(event.tfinger.fingerId);
        finger.x = event.tfinger.x * static_cast<float>(context->getWidthInPixels());
        finger.y = event.tfinger.y * static_cast<float>(context->getHeightInPixels());
        const InputEvent::Kind phase = event.type == SDL_FINGERDOWN ? InputEvent::Kind::TouchBegin
                                       : event.type == SDL_FINGERUP ? InputEvent::Kind::TouchEnd
                                                                    : InputEvent::Kind::TouchMove;
        touch(phase, finger);
        break;
    }
    default:
        break;
    }
    return true;
}

void Shell::mouseTouch(InputEvent::Kind phase, int windowX, int windowY) {
    // Mouse positions are in window units; the drawable may have more pixels than that.
    sg::SGSDLGLContext* context = m_controller.context();
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(context->getWindow(), &windowWidth, &windowHeight);
    const float scaleX =
        windowWidth > 0 ? static_cast<float>(context->getWidthInPixels()) / windowWidth : 1.0f;
    const float scaleY =
        windowHeight > 0 ? static_cast<float>(context->getHeightInPixels()) / windowHeight : 1.0f;
    m_lastMouseTouch.id = kMouseTouchId;
    m_lastMouseTouch.x = static_cast<float>(windowX) * scaleX;
    m_lastMouseTouch.y = static_cast<float>(windowY) * scaleY;
    touch(phase, m_lastMouseTouch);
}

void Shell::cancelMouseTouch() {
    if (m_mouseDown) {
        m_mouseDown = false;
        touch(InputEvent::Kind::TouchCancel, m_lastMouseTouch);
    }
}

void Shell::touch(InputEvent::Kind phase, const PlatformTouch& platformTouch) {
    touchSet(phase, std::vector<PlatformTouch>{platformTouch});
}

void Shell::touchSet(InputEvent::Kind phase, const std::vector<PlatformTouch>& touches) {
    // A touch's end may open a panel, which takes the touches of its set still to come: ends go
    // through one at a time, each after a look for a new panel.
    if (phase == InputEvent::Kind::TouchEnd && touches.size() > 1) {
        for (const PlatformTouch& platformTouch : touches) {
            touchSet(phase, std::vector<PlatformTouch>{platformTouch});
        }
        return;
    }
    noticeAlert();
    std::vector<PlatformTouch> toGame;
    std::vector<PlatformTouch> toPanel;
    m_gate.touches(phase, m_alerts->isOpen(), touches, toGame, toPanel);
    for (const PlatformTouch& platformTouch : toPanel) {
        m_alerts->pressAt(designPoint(platformTouch.x, platformTouch.y));
    }
    if (!toGame.empty()) {
        forwardTouches(phase, toGame);
    }
    // A touch's end, or the panel's answer, may have opened an alert.
    noticeAlert();
}

void Shell::forwardTouches(InputEvent::Kind phase, const std::vector<PlatformTouch>& touches) {
    const int size = static_cast<int>(touches.size());
    switch (phase) {
    case InputEvent::Kind::TouchBegin:
        m_controller.touchesBegan(touches.data(), size);
        break;
    case InputEvent::Kind::TouchMove:
        m_controller.touchesMoved(touches.data(), size);
        break;
    case InputEvent::Kind::TouchEnd:
        m_controller.touchesEnded(touches.data(), size);
        break;
    case InputEvent::Kind::TouchCancel:
        m_controller.touchesCancelled(touches.data(), size);
        break;
    default:
        break;
    }
}

void Shell::noticeSoundLoss() {
    if (m_soundLost || !sg::experimental::AudioOutputDevice::connectionLost()) {
        return;
    }
    m_soundLost = true;
    shellLog("[kxplayer] the sound output was lost (its sound server ended or its device went away): the "
             "rest of this run plays no sound; sound comes back at the player's next start");
}

void Shell::noticeAlert() {
    if (m_alerts->openings() == m_alertOpenings) {
        return;
    }
    m_alertOpenings = m_alerts->openings();
    // As under a system alert: the keys the game holds let go without acting, and the touches it
    // holds are cancelled, in sets it can take.
    const std::vector<KeyCodes> heldKeys = m_gate.keysHeldByGame();
    const std::vector<PlatformTouch> cancelled = m_gate.panelOpened();
    for (const KeyCodes& codes : heldKeys) {
        KeyRouter::keyCancel(codes);
    }
    for (std::size_t at = 0; at < cancelled.size(); at += GameViewController::kMaxTouches) {
        const std::size_t count =
            std::min<std::size_t>(cancelled.size() - at, GameViewController::kMaxTouches);
        m_controller.touchesCancelled(cancelled.data() + at, static_cast<int>(count));
    }
}

void Shell::deliverTouches(InputEvent::Kind phase, int count, const std::int32_t* ids,
                           const float* xs, const float* ys) {
    std::vector<PlatformTouch> touches(static_cast<std::size_t>(count > 0 ? count : 0));
    for (std::size_t i = 0; i < touches.size(); ++i) {
        touches[i].id = ids[i];
        touches[i].x = xs[i];
        touches[i].y = ys[i];
    }
    touchSet(phase, touches);
}

void Shell::deliverApplicationState(InputEvent::Kind change) {
    noticeAlert();
    switch (change) {
    case InputEvent::Kind::ResignActive:
        m_states.resignActive();
        break;
    case InputEvent::Kind::BecomeActive:
        m_states.becomeActive();
        break;
    case InputEvent::Kind::EnterBackground:
        m_states.enterBackground();
        break;
    case InputEvent::Kind::EnterForeground:
        m_states.enterForeground();
        break;
    default:
        break;
    }
}

void Shell::key(bool down, const KeyCodes& codes) {
    noticeAlert();
    // A panel that the key's binding part opens takes the rest of the key: its engine part is dropped.
    const unsigned openings = m_alerts->openings();
    const KeyRouter::Interrupted panelOpened = [this, openings] { return m_alerts->openings() != openings; };
    if (!down) {
        if (m_gate.keyUp(codes, m_alerts->isOpen())) {
            KeyRouter::keyUp(codes, panelOpened);
        }
    } else {
        switch (m_gate.keyDown(codes, m_alerts->isOpen())) {
        case ShellInputGate::KeyRoute::Game:
            KeyRouter::keyDown(codes, panelOpened);
            break;
        case ShellInputGate::KeyRoute::Panel:
            m_alerts->pressKey(codes.engine);
            break;
        case ShellInputGate::KeyRoute::Nowhere:
            break;
        }
    }
    // A key's buttons may have opened an alert.
    noticeAlert();
}

void Shell::deliverKey(InputEvent::Kind phase, const KeyCodes& codes) {
    key(phase == InputEvent::Kind::KeyDown, codes);
}

void Shell::deliverAlertAnswer(int buttonIndex) {
    noticeAlert();
    m_alerts->scriptedAnswer(buttonIndex);
}

void Shell::drawFrame(double now) {
    noticeSoundLoss();
    noticeAlert();
    m_alerts->holdGamePaused();
    m_controller.update();
    sg::AccelerometerDispatcher::pollShared(now);
    m_controller.drawInRect();
    m_alerts->draw();
}

bool Shell::writeScreenshot(const std::string& path, std::string& error) {
    sg::SGSDLGLContext* context = m_controller.context();
    std::string reason;
    if (!sg::SGPNGWriter::writeFramebuffer(path, context->getWidthInPixels(),
                                           context->getHeightInPixels(), &reason)) {
        error = "cannot write screenshot '" + path + "': " + reason;
        return false;
    }
    return true;
}

void Shell::presentFrame() {
    m_controller.context()->swapBuffers();
}

double Shell::frameInterval() const {
    return m_states.isActive() ? 1.0 / GameViewController::kPreferredFramesPerSecond
                               : kPausedFrameInterval;
}

} // namespace kx
