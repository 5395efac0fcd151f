#pragma once

#include <string>

#include "engine/director/SGApplication.h"

// The runtime's application object: launches the engine, audio, screen geometry and the loading
// screen; loads the game description one step per drawn frame behind it and then shows the first
// real screen; pauses and saves on entering the background and picks up again in the foreground.
// The program keeps exactly one, a static object made before main (constructing one registers it as
// the shared application; the last one made wins). Main thread only.
class KXPAppDelegate : public sg::SGApplication {
public:
    // Elapsed launch time above which the slow-load flag is set, in seconds.
    static constexpr float kSlowLoadSeconds = 0.4f;
    // Design size along the long and the short side of the screen.
    static constexpr float kDesignLong = 1136.0f;
    static constexpr float kDesignShort = 640.0f;

    KXPAppDelegate();
    // The loading hook it installs stays: it reaches only a registered application object.
    ~KXPAppDelegate() override;

    // The registered application when it is a KXPAppDelegate; null otherwise.
    static KXPAppDelegate* shared();
    // Makes later launches seed the random generator with this value (headless runs, so that the
    // same input plays the same game); without it a launch seeds with the current time.
    static void setFixedRandomSeed(unsigned int seed);

    // The launch: logs "[KXPAppDelegate] game loading: start", starts audio, adopts the shared GL
    // view, sets up the screen, runs the loading screen and logs the time that took on the engine
    // clock (0 under a fixed clock). Always true.
    bool applicationDidFinishLaunching() override;
    // Pauses a current game scene (marking its next interstitial as skipped unless already paused),
    // saves the progress, stops the director's animation, pauses every sound and a playing music.
    void applicationDidEnterBackground() override;
    // Loads the progress again, starts the animation, resumes the sounds unless effects are muted and
    // the music the background paused unless music is muted.
    void applicationWillEnterForeground() override;

    // Design resolution and fit policy from the general settings; nothing without general settings.
    void setupScreen();
    // The same fit again, silently, for the GL view's current frame size (a resized window);
    // nothing without general settings.
    void fitScreen();
    // One loading step; the first clears the store. The step that ends the load empties the key,
    // finishes the load and replaces the loading screen with the first real screen. Steps asked for
    // after that do nothing.
    void loadGame();
    // The loading screen's step: loadGame of the registered application; nothing without one.
    static void loadingStep();

    // The fit policy of a "Screen Adjustment" for a window of that size (see setupScreen).
    static int fitPolicyFor(int screenAdjustment, int orientation, float width, float height);

    // The key text the archive's entry password comes from; never logged. Emptied (and its bytes
    // overwritten) when loading ends.
    void setArchiveKey(const std::string& keyText) { m_archiveKey = keyText; }
    const std::string& archiveKey() const { return m_archiveKey; }
    bool isFirstLoadStep() const { return m_firstLoadStep; }
    // True once the load has finished.
    bool isLoaded() const { return m_loaded; }
    // Seconds the launch took to build and run the loading screen.
    float launchSeconds() const { return m_launchSeconds; }

private:
    // Sets the design resolution of the settings' orientation with the policy for a window of
    // that size.
    static void applyDesignResolution(int orientation, int adjustment, float width, float height);
    void finishLoading();
    void showFirstScreen();
    void wipeArchiveKey();

    std::string m_archiveKey;
    bool m_firstLoadStep = true;
    bool m_loaded = false;
    float m_launchSeconds = 0.0f;
    bool m_musicPausedInBackground = false;
};
