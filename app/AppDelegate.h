#pragma once

namespace kx {

// The shell's application delegate: receives the application-state changes of the platform and
// passes them to the director and to the shared application. At most one lives at a time; the
// runtime reaches it through shared(). Main thread only.
class AppDelegate {
public:
    AppDelegate();
    virtual ~AppDelegate();

    // The live delegate, or null.
    static AppDelegate* shared();

    // Nothing; answers true.
    virtual bool applicationDidFinishLaunching();
    // Pauses the director: drawing goes on at an interval of 1/4 s, scheduler updates stop.
    virtual void applicationWillResignActive();
    // The shared application's applicationDidEnterBackground, when one is registered; then the
    // user defaults not yet on disk are written.
    virtual void applicationDidEnterBackground();
    // The shared application's applicationWillEnterForeground, when one is registered.
    virtual void applicationWillEnterForeground();
    // Resumes the director; the next frame's delta is measured from the resume.
    virtual void applicationDidBecomeActive();
    // Writes the user defaults not yet on disk (a failure is reported by the store). Safe to call
    // more than once.
    virtual void applicationWillTerminate();

    // Sent by the runtime; nothing.
    void loadingDidComplete();
    void screenOnEnter(const char* nodeName);
    void screenOnExit(const char* nodeName);
    void showCustomFullscreenAd();

    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

private:
    static AppDelegate* s_shared;
};

} // namespace kx
