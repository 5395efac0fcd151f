/*
 * Runs the real shell and frame loop and checks what the director, the application, the audio
 * session and the stored user defaults went through. Scripted events, tied to frame numbers, drive
 * the pause and alert tests; the others end a run by a quit event, an exit request or a frame
 * limit. The director, the user defaults and the audio session are shared by the whole process, so
 * tests that read stored values first move the config folder and call forgetFolders(), and changed
 * session state is put back.
 */
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "app/CommandLine.h"
#include "app/FrameLoop.h"
#include "app/Shell.h"
#include "audio/session/AudioSession.h"
#include "engine/director/SGApplication.h"
#include "engine/director/SGDirector.h"
#include "engine/store/SGUserDefault.h"
#include "engine/store/SGUserDefaultStore.h"
#include "engine/scheduling/SGTimeOfDay.h"
#include "player/services/KXServices.h"
#include "tests/support/TempDir.h"

namespace {

using kx::FrameLoop;
using kx::InputEvent;
using kx::Shell;
using Kind = InputEvent::Kind;

// The real shell, noting after each frame the director's delta time and pause state.
class ObservedShell : public Shell {
public:
    ObservedShell() : Shell(true) {}
    // The base draws first, so each note shows the state the frame left behind, with that frame's
    // scripted event already applied.
    void drawFrame(double now) override {
        Shell::drawFrame(now);
        sg::SGDirector* director = sg::SGDirector::sharedDirector();
        deltas.push_back(director->getDeltaTime());
        paused.push_back(director->isPaused());
        intervals.push_back(frameInterval());
    }

    // One entry a frame in each list: index i belongs to frame i + 1.
    std::vector<float> deltas;
    std::vector<bool> paused;
    std::vector<double> intervals;
};

// Notes the life-cycle calls in order. It is never handed to the shell; the tests only construct
// it before start(), and as the earlier local it also outlives the shell.
class RecordingApplication : public sg::SGApplication {
public:
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        return true;
    }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }

    std::vector<std::string> calls;
};

// An event for the given frame, counted from 1.
InputEvent state(int frame, Kind kind) {
    InputEvent event;
    event.frame = frame;
    event.kind = kind;
    return event;
}

TEST(Shell, ScriptedStateChangesPauseAndResumeTheDirectorOnTheFixedClock) {
    // The last argument 0 keeps a video driver the environment already names.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    sg::setTimeOfDaySource([] { return std::int64_t{0}; });
    RecordingApplication application;
    ObservedShell shell;
    ASSERT_TRUE(shell.start()) << shell.startError();

    FrameLoop loop(shell);
    loop.setFrameLimit(8);
    loop.setPaced(false);
    loop.setFixedClock(true);
    // Two rounds of leaving and returning: frames 3 and 4 are paused by lost focus, frame 7 by the
    // background, and frames 5 and 8 run again.
    loop.setInputEvents({state(3, Kind::ResignActive), state(5, Kind::BecomeActive),
                         state(7, Kind::EnterBackground), state(8, Kind::BecomeActive)});
    ASSERT_EQ(loop.run(), 0) << loop.error();

    const float step = 1.0f / 60.0f;
    ASSERT_EQ(shell.deltas.size(), 8u);
    // Start-up, pause (which restarts the animation) and resume each make the next frame measure
    // no time; every other frame measures one step of the fixed clock.
    const float expectedDeltas[] = {0.0f, step, 0.0f, step, 0.0f, step, 0.0f, 0.0f};
    const bool expectedPaused[] = {false, false, true, true, false, false, true, false};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(shell.deltas[i], expectedDeltas[i], 1e-5f) << "frame " << i + 1;
        EXPECT_EQ(shell.paused[i], expectedPaused[i]) << "frame " << i + 1;
        // A paused loop slows to four frames a second: frame 3 asks for 0.25 s, frame 5 for 1/60 s
        // again.
        EXPECT_DOUBLE_EQ(shell.intervals[i], expectedPaused[i] ? 0.25 : 1.0 / 60.0)
            << "frame " << i + 1;
    }
    // Losing and regaining focus (frames 3 and 5) pauses the director without telling the
    // application; only the background round of frames 7 and 8 reaches it.
    EXPECT_EQ(application.calls,
              (std::vector<std::string>{"launch", "background", "foreground"}));
}

// The index of the pressed button travels in the event's code.
InputEvent answer(int frame, int buttonIndex) {
    InputEvent event = state(frame, Kind::AlertAnswer);
    event.code = buttonIndex;
    return event;
}

// The alert pauses the game; the answer comes while the player is inactive (focus lost, then the
// background) and leaves it paused until the player becomes active.
TEST(Shell, AnAlertAnsweredWhileInactiveLeavesTheGamePausedUntilThePlayerIsActive) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    sg::setTimeOfDaySource([] { return std::int64_t{0}; });
    const struct {
        const char* name;
        Kind away;
    } cases[] = {{"focus lost", Kind::ResignActive}, {"in the background", Kind::EnterBackground}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingApplication application;
        ObservedShell shell;
        ASSERT_TRUE(shell.start()) << shell.startError();
        shell.setScriptedAlertAnswers(1);
        // Shown before the loop starts, so frame 1 is already paused.
        KXServices::shared()->showAlert("Sure?", nullptr, nullptr);
        FrameLoop loop(shell);
        loop.setFrameLimit(6);
        loop.setPaced(false);
        loop.setFixedClock(true);
        // Frames 3 and 4 are the ones that matter: the alert is answered, yet the game stays
        // paused until the player becomes active at frame 5.
        loop.setInputEvents({state(2, c.away), answer(3, 1), state(5, Kind::BecomeActive)});
        ASSERT_EQ(loop.run(), 0) << loop.error();
        EXPECT_EQ(shell.paused, (std::vector<bool>{true, true, true, true, false, false}));
        shell.end();
    }
}

// What a later run would read from the user-default store's file; -1 when the key is not there.
int storedInteger(const char* key) {
    // A separate store loaded from disk, so a value still held only in the shared user default's
    // memory does not count as written.
    sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
    store.load();
    int value = -1;
    store.integerValue(key, value);
    return value;
}

TEST(Shell, TheUsersQuitWritesUnsavedUserDefaults) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kxtest::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // The folder must be forgotten after the variable changes and before the next use, or the
    // defaults could still go to a folder worked out earlier.
    sg::SGUserDefault::forgetFolders();
    Shell shell(true);
    ASSERT_TRUE(shell.start()) << shell.startError();
    sg::SGUserDefault::sharedUserDefault()->setIntegerForKey("level", 5);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Pushed after start() and before the loop, so the loop ends without drawing a frame.
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    FrameLoop loop(shell);
    loop.setPaced(false);
    ASSERT_EQ(loop.run(), 0);
    EXPECT_EQ(loop.framesDrawn(), 0);
    // The shell is still alive and end() was not called, so the write must have happened within
    // run() of the loop.
    EXPECT_EQ(storedInteger("level"), 5);
}

TEST(Shell, AnOrderlyEndAtTheFrameLimitWritesUnsavedUserDefaults) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kxtest::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    sg::SGUserDefault::forgetFolders();
    // Set before Shell::run, so the unsaved value must also survive the shell's own start.
    sg::SGUserDefault::sharedUserDefault()->setIntegerForKey("level", 6);
    kx::CommandLine options;
    options.gameDir = dir.path();
    options.headless = true;
    options.frames = 2;
    ASSERT_EQ(Shell::run(options), 0);
    EXPECT_EQ(storedInteger("level"), 6);
}

TEST(Shell, EveryWayOutPassesThroughTheBackgroundAndTellsTheAudioSession) {
    using sg::experimental::AudioSession;
    using sg::experimental::AudioSessionEvent;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    struct Case {
        const char* name;
        // Asks for the end after the shell started; false when the frame limit ends the run.
        bool (*ask)();
    };
    const Case cases[] = {
        {"window closed",
         [] {
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             return SDL_PushEvent(&quit) == 1;
         }},
        {"exit button",
         [] {
             KXServices::shared()->exitGame();
             return true;
         }},
        {"frame limit", [] { return false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::TempDir dir;
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        sg::SGUserDefault::forgetFolders();
        RecordingApplication application;
        std::vector<std::string> session;
        const int token = AudioSession::shared().addObserver([&session](const AudioSessionEvent& event) {
            // Any other kind is noted as an interruption, so an unexpected event makes the
            // comparison below fail.
            session.push_back(event.kind == AudioSessionEvent::WillResignActive  ? "resign"
                              : event.kind == AudioSessionEvent::DidBecomeActive ? "active"
                              : event.kind == AudioSessionEvent::WillTerminate   ? "terminate"
                                                                                 : "interruption");
        });
        {
            // The inner scope destroys the shell before the checks, so whatever its destructor
            // does is noted too.
            Shell shell(true);
            ASSERT_TRUE(shell.start()) << shell.startError();
            sg::SGUserDefault::sharedUserDefault()->setIntegerForKey("level", 7);
            const bool asked = c.ask();
            FrameLoop loop(shell);
            loop.setPaced(false);
            // Only the last case gets a limit; the other two have to end through their own
            // request.
            loop.setFrameLimit(asked ? 0 : 3);
            ASSERT_EQ(loop.run(), 0);
            // What Shell::run does after the loop, whatever ended it; a second end changes nothing.
            shell.end();
            shell.end();
        }
        // The observer holds a reference to session, so it has to go before that vector does.
        AudioSession::shared().removeObserver(token);
        EXPECT_EQ(application.calls, (std::vector<std::string>{"launch", "background"}));
        // Each event comes once, although end() ran twice.
        EXPECT_EQ(session, (std::vector<std::string>{"resign", "terminate"}));
        EXPECT_EQ(AudioSession::shared().applicationState(), AudioSession::ApplicationState::Background);
        EXPECT_EQ(storedInteger("level"), 7);
        // The run left the shared session in the background; the next case needs it active to see
        // the shell resign. The observer is already gone, so this change is not noted.
        AudioSession::shared().setApplicationState(AudioSession::ApplicationState::Active);
    }
}

} // namespace
