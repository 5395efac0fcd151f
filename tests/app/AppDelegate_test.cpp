/*
 * Drives the application life cycle by hand and compares what comes out with logs, states and
 * numbers worked out beforehand. Recording subclasses sit at the receiving ends (delegate,
 * application, window hooks), so a test can check both that a call arrived and in which order.
 * Much of the state is process-wide: constructing a delegate or an application registers it and
 * destroying it clears the registration, while settings, models, services and audio are reached
 * through shared accessors. Tests therefore keep these objects in tight scopes and reset shared
 * parts that they change. The last tests use a running game world and real audio states to follow
 * a trip to the background and back.
 */
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/AdIntegrator.h"
#include "app/AppDelegate.h"
#include "app/ApplicationStateTracker.h"
#include "app/KXPAppDelegate.h"
#include "app/GameViewController.h"
#include "app/ShellServices.h"
#include "audio/engine/AudioEngine.h"
#include "audio/facade/SimpleAudioEngine.h"
#include "audio/music/SimpleAudioEngine.h"
#include "audio/session/AudioSession.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/director/SGEGLViewProtocol.h"
#include "player/progress/KXPSettingsController.h"
#include "player/progress/KXPSettingsKeys.h"
#include "player/services/KXAdBridge.h"
#include "player/services/KXAdCustom.h"
#include "player/services/KXServices.h"
#include "player/services/KXWindowHooks.h"
#include "engine/director/SGApplication.h"
#include "engine/store/SGUserDefault.h"
#include "engine/store/SGUserDefaultStore.h"
#include "player/screens/KXPScreenScene.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/player/screens/RunningWorldFixture.h"
#include "tests/support/StdoutCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kx::AppDelegate;
using kx::ApplicationStateTracker;

// Records the platform's state calls, after doing what the shell's delegate does.
class RecordingDelegate : public AppDelegate {
public:
    // Resigning and becoming active are only noted, while the two background overrides run the
    // base first: the base passes those calls on to the registered application, which a test below
    // relies on.
    void applicationWillResignActive() override { calls.push_back("resign"); }
    void applicationDidEnterBackground() override {
        AppDelegate::applicationDidEnterBackground();
        calls.push_back("background");
    }
    void applicationWillEnterForeground() override {
        AppDelegate::applicationWillEnterForeground();
        calls.push_back("foreground");
    }
    void applicationDidBecomeActive() override { calls.push_back("active"); }

    std::vector<std::string> calls;
};

// Construction alone registers it as the shared application; no test hands it to the delegate. The
// overrides leave out the base class, so a call does nothing but add its entry.
class RecordingApplication : public sg::SGApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { calls.push_back("app background"); }
    void applicationWillEnterForeground() override { calls.push_back("app foreground"); }

    std::vector<std::string> calls;
};

TEST(ApplicationStateTracker, KeepsThePlatformOrderAndDropsRepeatedChanges) {
    RecordingDelegate delegate;
    ApplicationStateTracker states(delegate);
    EXPECT_TRUE(states.isActive());
    EXPECT_FALSE(states.isInBackground());

    // The tracker starts active and in the foreground, so both calls ask for the state it already
    // has and the log stays empty.
    states.becomeActive();
    states.enterForeground();
    EXPECT_TRUE(delegate.calls.empty());

    states.resignActive();
    // A second resign in a row is a repeat, so the log holds a single "resign" before "active".
    states.resignActive();
    EXPECT_FALSE(states.isActive());
    states.becomeActive();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"resign", "active"}));

    // Minimising an active window resigns first; focus coming back returns to the foreground first.
    delegate.calls.clear();
    // One call yields two entries here, "resign" then "background", because the tracker is still
    // active; the repeated call adds none. In the same way becomeActive from the background yields
    // "foreground" and then "active".
    states.enterBackground();
    states.enterBackground();
    EXPECT_TRUE(states.isInBackground());
    states.becomeActive();
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"resign", "background", "foreground", "active"}));

    // Restored without focus: in the foreground but not active.
    delegate.calls.clear();
    // The tracker is active again after the previous step, so going to the background resigns once
    // more. Coming to the foreground does not restore activity by itself; that takes a separate
    // becomeActive.
    states.enterBackground();
    states.enterForeground();
    EXPECT_FALSE(states.isActive());
    EXPECT_FALSE(states.isInBackground());
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"resign", "background", "foreground"}));
}

TEST(ApplicationStateTracker, KeepsTheAudioSessionsStateAndTellsItAfterTheDelegate) {
    using sg::experimental::AudioSession;
    using sg::experimental::AudioSessionEvent;
    using State = AudioSession::ApplicationState;
    // The session is shared by the whole process and the observer below holds the local delegate
    // by reference, so it has to be removed before this test returns.
    AudioSession& session = AudioSession::shared();
    RecordingDelegate delegate;
    ApplicationStateTracker states(delegate);
    // Each notification notes the delegate's calls so far and the session's state.
    const int token = session.addObserver([&](const AudioSessionEvent& event) {
        const std::string name = event.kind == AudioSessionEvent::WillResignActive ? "session resign" : "session active";
        // Reading back() needs a non-empty log. That holds because the delegate adds its own entry
        // before the session notifies, and the joined text then proves the order: "session resign
        // after resign".
        delegate.calls.push_back(name + " after " + delegate.calls.back());
    });
    std::vector<State> seen;

    states.resignActive();
    // The state is sampled after each step because the session notifies only on resigning and
    // becoming active; the background and foreground steps show up only in these samples.
    seen.push_back(session.applicationState());
    states.enterBackground();
    seen.push_back(session.applicationState());
    states.enterForeground();
    seen.push_back(session.applicationState());
    states.becomeActive();
    seen.push_back(session.applicationState());
    session.removeObserver(token);

    // Four steps give six entries: resign and active have a session notification behind them,
    // background and foreground have none.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"resign", "session resign after resign", "background",
                                                        "foreground", "active", "session active after active"}));
    // Returning to the foreground gives Inactive, not Active, matching the tracker's own split
    // between being in front and having focus.
    EXPECT_EQ(seen, (std::vector<State>{State::Inactive, State::Background, State::Inactive, State::Active}));
}

TEST(AppDelegate, BackgroundAndForegroundReachTheSharedApplication) {
    RecordingDelegate delegate;
    EXPECT_EQ(AppDelegate::shared(), &delegate);
    ApplicationStateTracker states(delegate);

    // Without a registered application the calls reach nobody.
    states.enterBackground();
    states.enterForeground();

    // Registered only now, so the earlier background and foreground calls must not appear in its
    // log.
    RecordingApplication application;
    states.enterBackground();
    // Becoming active straight from the background passes through the foreground first, which is
    // how "app foreground" gets here without an enterForeground call.
    states.becomeActive();
    EXPECT_EQ(application.calls, (std::vector<std::string>{"app background", "app foreground"}));
    EXPECT_TRUE(delegate.applicationDidFinishLaunching());
}

// What a later run would read from the user-default store's file.
int storedInteger(const char* key) {
    // A separate store object loads the file afresh, so the result shows what was written to disk
    // and not what the shared defaults hold in memory.
    sg::SGUserDefaultStore store(sg::SGUserDefaultStore::defaultPath());
    store.load();
    // The tests store 3 and 4, so a leftover -1 cannot be mistaken for a stored value.
    int value = -1;
    store.integerValue(key, value);
    return value;
}

TEST(AppDelegate, BackgroundAndTerminationWriteUnsavedUserDefaults) {
    kxtest::TempDir dir;
    // Must come before the default path is asked for, so that the store file lands in the
    // temporary folder. The final 1 replaces a value that is already set.
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const std::string storePath = sg::SGUserDefaultStore::defaultPath();
    AppDelegate delegate;
    struct stat info;

    // Nothing was set: no store file appears.
    delegate.applicationDidEnterBackground();
    delegate.applicationWillTerminate();
    // stat returns non-zero when the file cannot be found, so this checks that saving with nothing
    // changed leaves no file behind.
    EXPECT_NE(stat(storePath.c_str(), &info), 0);

    sg::SGUserDefault::sharedUserDefault()->setIntegerForKey("level", 3);
    delegate.applicationDidEnterBackground();
    EXPECT_EQ(storedInteger("level"), 3);

    // A new value is needed for the second half: with 3 already on disk, only reading back 4
    // proves that termination writes too.
    sg::SGUserDefault::sharedUserDefault()->setIntegerForKey("level", 4);
    delegate.applicationWillTerminate();
    EXPECT_EQ(storedInteger("level"), 4);
}

TEST(AppDelegate, SharedIsClearedWhenTheDelegateGoes) {
    {
        // The inner block ends the delegate's life before the pointer is checked again.
        AppDelegate delegate;
        EXPECT_EQ(AppDelegate::shared(), &delegate);
    }
    EXPECT_EQ(AppDelegate::shared(), nullptr);
}

TEST(AdIntegrator, OneInstanceThatLogsEachRequestAndOffersEverything) {
    kx::AdIntegrator* ads = kx::AdIntegrator::shared();
    EXPECT_EQ(kx::AdIntegrator::shared(), ads);
    kxtest::StdoutCapture capture;
    ads->initAds();
    ads->showBanner();
    ads->hideBanner();
    ads->showInterstitial();
    ads->showRewardedVideo();
    ads->buttonActivated("kShop");
    // Six calls give five lines: activating a button is expected to print nothing, and the exact
    // comparison would catch an extra line.
    EXPECT_EQ(capture.finish(),
              "[Ads] initialization\n[Ads] show banner\n[Ads] hide banner\n"
              "[Ads] show interstitial\n[Ads] show rewarded video\n");
    // The answers do not follow the requests: hideBanner came after showBanner, yet the banner
    // still counts as visible.
    EXPECT_TRUE(ads->isBannerVisible());
    EXPECT_TRUE(ads->isRewardedVideoAvialable());
    EXPECT_TRUE(ads->buttonVisible("kShop"));
}

TEST(KXPAppDelegate, FitPolicyFollowsTheScreenAdjustmentAndTheWindowsRatio) {
    struct Case {
        int adjustment;
        int orientation;
        float width;
        float height;
        int policy;
    };
    // Adjustments 0, 1 and 2 name a policy directly, and values outside 0 to 3 give unset.
    // Adjustment 3 compares the long side over the short one with 1.77: 1024x768 is 1.33 and keeps
    // the width in landscape, 2436x1125 is 2.17 and keeps the height. In portrait (orientation 0)
    // the two results swap.
    const Case cases[] = {
        {0, 1, 1136, 640, sg::kScreenFitCover},
        {1, 1, 1024, 768, sg::kScreenFitFixedHeight},
        {2, 0, 768, 1024, sg::kScreenFitFixedWidth},
        {3, 1, 1024, 768, sg::kScreenFitFixedWidth},    // landscape 4:3
        {3, 1, 2436, 1125, sg::kScreenFitFixedHeight},  // landscape 19.5:9
        {3, 0, 768, 1024, sg::kScreenFitFixedHeight},   // portrait 4:3
        {3, 0, 1125, 2436, sg::kScreenFitFixedWidth},   // portrait 19.5:9
        {3, 1, 1136, 640, sg::kScreenFitFixedHeight},   // 1.775 is not below 1.77
        {4, 1, 1136, 640, sg::kScreenFitUnset},
        {-1, 0, 1136, 640, sg::kScreenFitUnset},
    };
    for (const Case& c : cases) {
        // Called on the class, so no application or view has to exist. The streamed values
        // identify the failing row, as all rows share this one line.
        EXPECT_EQ(KXPAppDelegate::fitPolicyFor(c.adjustment, c.orientation, c.width, c.height), c.policy)
            << c.adjustment << " " << c.orientation << " " << c.width << "x" << c.height;
    }
}

// The general settings' attribute from its text form.
void setSetting(const std::shared_ptr<KXModelGeneralSettings>& settings, const char* key, const char* text) {
    sg::SGDictionary* form = sg::SGDictionary::create();
    // An attribute takes its text from the "value" entry of the dictionary, the same form for a
    // number such as "3".
    form->setObject(sg::SGString::create(text), "value");
    settings->attribute(key)->initWithDictionary(form);
}

TEST(KXPAppDelegate, AResizedViewIsFittedAgainByTheGamesPolicy) {
    KXModelController* store = KXModelController::shared();
    // The model store is shared, so it is emptied before and after; otherwise models from another
    // test could supply the settings, or these could leak into a later one.
    store->clear();
    KXPAppDelegate application;
    sg::SGEGLView* view = sg::SGEGLView::sharedOpenGLView();
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    director->setOpenGLView(view);
    const std::shared_ptr<KXModelGeneralSettings> settings = KXModelGeneralSettings::shared();
    store->addModel(settings);
    // Orientation 0 is portrait and adjustment 3 picks the policy from the window's ratio, so
    // resizing alone can change the policy.
    setSetting(settings, "Orientation", "0");
    setSetting(settings, "Screen Adjustment", "3");
    struct Case {
        float frameWidth, frameHeight;
        int policy;
        float designWidth, designHeight;
    };
    // The design size is 640x1136. A 640x1000 frame has ratio 1.56, below 1.77, so the height
    // stays 1136 at scale 1000/1136; the width becomes 727.04 and is rounded up to 728. A 640x2272
    // frame keeps the width at scale 1, giving a height of 2272. At 1280x2272 the ratio is 1.775
    // and the scale 2, which gives back 640x1136.
    const Case cases[] = {
        // Wider than the design: the height is kept and the width grows.
        {640, 1000, sg::kScreenFitFixedHeight, 728, 1136},
        // Taller: the width is kept and the height grows.
        {640, 2272, sg::kScreenFitFixedWidth, 640, 2272},
        {1280, 2272, sg::kScreenFitFixedWidth, 640, 1136},
    };
    for (const Case& c : cases) {
        view->setFrameSize(c.frameWidth, c.frameHeight);
        // Takes no arguments: the frame size comes from the shared view and the policy from the
        // shared settings, so both must be set before the call.
        application.fitScreen();
        EXPECT_EQ(view->getResolutionPolicy(), c.policy) << c.frameWidth << "x" << c.frameHeight;
        EXPECT_FLOAT_EQ(director->getWinSize().width, c.designWidth) << c.frameWidth << "x" << c.frameHeight;
        EXPECT_FLOAT_EQ(director->getWinSize().height, c.designHeight) << c.frameWidth << "x" << c.frameHeight;
    }
    store->clear();
}

TEST(KXPAppDelegate, IsTheSharedApplicationOnlyWhileRegistered) {
    EXPECT_EQ(KXPAppDelegate::shared(), nullptr);
    {
        KXPAppDelegate application;
        EXPECT_EQ(KXPAppDelegate::shared(), &application);
        EXPECT_TRUE(application.isFirstLoadStep());
        EXPECT_FALSE(application.isLoaded());
        application.setArchiveKey("a2V5");
        EXPECT_EQ(application.archiveKey(), "a2V5");
    }
    EXPECT_EQ(KXPAppDelegate::shared(), nullptr);
    // An application of another type is registered here, and the accessor must answer null instead
    // of handing it out as a KXPAppDelegate.
    RecordingApplication other;
    EXPECT_EQ(KXPAppDelegate::shared(), nullptr);
}

TEST(KXPAppDelegate, TheBackgroundPausesAPlayingMusicAndTheForegroundResumesItUnlessMusicIsMuted) {
    kxtest::TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    sg::SGUserDefault::forgetFolders();
    const std::string path = dir.file("music.mp3");
    ASSERT_TRUE(audiotest::writeTone(path, audiotest::kMp3, 1, 22050, 22050 * 2));
    sg::SGDirector::sharedDirector()->setOpenGLView(sg::SGEGLView::sharedOpenGLView());
    sgaudio::SimpleAudioEngine* music = sgaudio::SimpleAudioEngine::sharedEngine();
    struct Case {
        const char* name;
        bool muted;         // music muted while in the background
        bool pausedBefore;  // paused by someone else (an interstitial) before the background
        bool playsAfter;
    };
    // Only music that the trip itself paused may come back, and only if it is not muted on return.
    // The third row guards against resuming music that somebody else had paused.
    const Case cases[] = {
        {"playing", false, false, true},
        {"muted", true, false, false},
        {"paused before", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new application for each row, so that nothing remembered about an earlier pause
        // carries over.
        KXPAppDelegate application;
        KXPSettingsController* settings = KXPSettingsController::shared();
        music->playBackgroundMusic(path.c_str(), true);
        ASSERT_TRUE(music->isBackgroundMusicPlaying());
        if (c.pausedBefore) {
            music->pauseBackgroundMusic();
        }
        kxtest::StdoutCapture quiet;
        application.applicationDidEnterBackground();
        // Holds in all three rows, including the one where the music was paused before the trip.
        EXPECT_FALSE(music->isBackgroundMusicPlaying());
        // The foreground loads the stored progress again, the music's mute flag with it.
        sg::SGUserDefault::sharedUserDefault()->setBoolForKey(KXPSettingsKeys::muteBackground, c.muted);
        application.applicationWillEnterForeground();
        quiet.finish();
        EXPECT_EQ(settings->isMuteBackground(), c.muted);
        EXPECT_EQ(music->isBackgroundMusicPlaying(), c.playsAfter);
        // Stops the track so the next row starts from silence, whatever state this row left it in.
        music->stopBackgroundMusic(true);
        // Drops the controller so that the next row gets a new one; the settings pointer must not
        // be used after this, which is why it is fetched inside the loop.
        KXPSettingsController::destroy();
    }
    ::SimpleAudioEngine::end();
    sg::experimental::AudioEngine::end();
}

class RecordingWindow : public KXWindowHooks {
public:
    void setFullscreen(bool fullscreen) override { calls.push_back(fullscreen ? "fullscreen" : "windowed"); }
    void exitGame() override { calls.push_back("exit"); }
    std::vector<std::string> calls;
};

TEST(KXServices, TheFullscreenAndExitHooksReachTheWindowHooksOnlyWhenInstalled) {
    KXServices* services = KXServices::shared();
    // Starts without hooks, whatever an earlier test left. The next two calls must then pass
    // without effect, and the final log shows that they were not kept for later.
    services->setWindowHooks(nullptr);
    services->setFullscreen(true);
    services->exitGame();
    // Shared ownership lets the test read the log after the services have let go of the hooks.
    const auto window = std::make_shared<RecordingWindow>();
    services->setWindowHooks(window);
    services->setFullscreen(true);
    services->setFullscreen(false);
    services->exitGame();
    services->setWindowHooks(nullptr);
    EXPECT_EQ(window->calls, (std::vector<std::string>{"fullscreen", "windowed", "exit"}));
}

TEST(ShellServices, ConnectTheExitButtonToTheViewControllersExitRequest) {
    kx::ShellServices::install();
    kx::GameViewController controller(64, 48, true);
    EXPECT_FALSE(controller.isExitRequested());
    // The call names no controller, so the request can only arrive through the connection that
    // install made.
    KXServices::shared()->exitGame();
    EXPECT_TRUE(controller.isExitRequested());
    // Disconnects while the controller still exists, so the shared services keep no link into this
    // test.
    kx::ShellServices::uninstall();
}

TEST(ShellServices, ConnectTheCustomAdsAndTheNoticesToTheShellUntilTakenOut) {
    kx::ShellServices::install();
    kxtest::StdoutCapture capture;
    // The bridge is present only between install and uninstall. Its banner call prints the same
    // line as the ad integrator, which shows where the request ends up.
    KXAdCustom::bridge()->showBanner();
    EXPECT_TRUE(KXAdCustom::bridge()->isRewardedVideoAvialable());
    KXServices::shared()->loadingDidComplete();
    const std::string log = capture.finish();
    // Searches for the line instead of comparing the whole output, so other messages may be
    // printed around it.
    EXPECT_NE(log.find("[Ads] show banner\n"), std::string::npos) << log;
    EXPECT_NE(log.find("loading complete\n"), std::string::npos) << log;

    kx::ShellServices::uninstall();
    EXPECT_EQ(KXAdCustom::bridge(), nullptr);
}

// A trip to the background during a run pauses it at once through its pause screen: the run, its
// game objects and its channel-1 sounds stand paused before the director stops, and on the first
// frame after the return the pause screen is in front, the world and its objects stand, and a pad
// key moves nothing.
class BackgroundTripTest : public kxtest::RunningWorldFixture {};

TEST_F(BackgroundTripTest, TheRunStandsPausedFromTheTripToTheFirstFrameAfterIt) {
    KXPScreenScene* world = enterWorld();
    ASSERT_NE(world, nullptr);
    DirectorFixture::frames(10);
    ASSERT_TRUE(watch(world));
    KXPAppDelegate application;
    {
        kxtest::StdoutCapture quiet;
        // No frame runs between this call and the checks after it, so the pause has to take full
        // effect inside the call and cannot wait for the next update.
        application.applicationDidEnterBackground();
        quiet.finish();
    }
    EXPECT_TRUE(world->isPaused());
    EXPECT_EQ(keyOf(world->interfaceScreen()), "Pause");
    EXPECT_EQ(soundState(), kSoundPaused);

    {
        kxtest::StdoutCapture quiet;
        application.applicationWillEnterForeground();
        quiet.finish();
    }
    // Both baselines are taken after the return but before a frame has run, so even a single step
    // in the first frame would show as a difference.
    const int steps = objectSteps();
    const float x = world->inputController()->trackedPoint().x;
    // The key goes down before the frame and up after it, so it is held for the whole first frame,
    // when an unpaused world would act on it.
    world->keyDown(22);
    EXPECT_FLOAT_EQ(world->inputController()->moveDirection().x, 0.0f) << "the pause screen takes the key alone";
    DirectorFixture::frames(1);
    world->keyUp(22);
    EXPECT_TRUE(world->isPaused());
    EXPECT_EQ(keyOf(world->interfaceScreen()), "Pause");
    EXPECT_EQ(objectSteps(), steps);
    EXPECT_FLOAT_EQ(world->inputController()->trackedPoint().x, x);
}

// A trip leaves the run's channel-1 sounds paused under the pause screen, in the audio engine as in
// their sound objects, whether the run was already paused or the trip paused it; the pause screen's
// Back then resumes them.
TEST_F(BackgroundTripTest, TheRunsSoundsStayPausedUnderThePauseScreenUntilBack) {
    // Both ways into the pause must end alike: a trip must neither undo an existing pause nor
    // leave the sounds running when it causes the pause itself.
    for (const bool pausedBefore : {true, false}) {
        SCOPED_TRACE(pausedBefore ? "paused before the trip" : "running at the trip");
        KXPScreenScene* world = enterWorld();
        ASSERT_NE(world, nullptr);
        DirectorFixture::frames(10);
        ASSERT_TRUE(watch(world));
        // The run's looping effects, once they sound.
        std::vector<int> ids;
        for (KXSound* sound : KXSound::liveSounds()) {
            // An id of -1 means the sound has no engine instance yet, so it is ruled out before
            // the engine is asked about looping. Only loops are kept, because a one-shot sound
            // could finish during the test and change state by itself.
            if (sound->channel() == kKXSoundChannelGame && sound->audioId() != -1 &&
                sg::experimental::AudioEngine::isLoop(sound->audioId())) {
                ids.push_back(sound->audioId());
            }
        }
        // With no ids the state lists below would be empty and compare equal, and the test would
        // pass without checking a sound.
        ASSERT_FALSE(ids.empty());
        // Asks the engine anew at each call, in the order of ids, so comparing whole lists checks
        // each sound. soundState covers the sound objects, and this covers the engine behind them.
        const auto enginesStates = [&] {
            std::vector<int> states;
            for (int id : ids) {
                states.push_back(sg::experimental::AudioEngine::getState(id));
            }
            return states;
        };
        const std::vector<int> playing(ids.size(), sg::experimental::AudioEngine::kStatePlaying);
        const std::vector<int> paused(ids.size(), sg::experimental::AudioEngine::kStatePaused);
        // A started sound does not report playing at once, so the test pumps until all do, with a
        // time limit in case one stays silent.
        ASSERT_TRUE(audiotest::pumpUntil([&] { return enginesStates() == playing; }, audiotest::kHangGuard));
        if (pausedBefore) {
            world->pauseGame(nullptr);
            DirectorFixture::frames(5);
            ASSERT_EQ(soundState(), kSoundPaused);
            ASSERT_EQ(enginesStates(), paused);
        }

        KXPAppDelegate application;
        {
            kxtest::StdoutCapture quiet;
            application.applicationDidEnterBackground();
            application.applicationWillEnterForeground();
            quiet.finish();
        }
        // These frames give the resumed game a chance to restart its sounds by mistake; checking
        // right after the return would miss that.
        DirectorFixture::frames(5);
        EXPECT_EQ(keyOf(world->interfaceScreen()), "Pause");
        EXPECT_EQ(soundState(), kSoundPaused);
        EXPECT_EQ(enginesStates(), paused);

        // The tap works by position, so it depends on the pause screen's layout: moving the Back
        // button means changing this point.
        tap(kxtest::kWidth / 2.0f, 380.0f); // the pause screen's Back
        DirectorFixture::frames(5);
        EXPECT_FALSE(world->isPaused());
        EXPECT_EQ(soundState(), kSoundPlaying);
        // The ids are those collected before the trip, so this shows the same sounds resumed, not
        // new ones started in their place.
        EXPECT_EQ(enginesStates(), playing);
    }
}

} // namespace
