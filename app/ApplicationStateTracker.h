#pragma once

namespace kx {

class AppDelegate;

// Keeps the application's state (active or not, in the background or not) and turns requested
// changes into the delegate's calls in the platform's order: entering the background resigns
// active first, becoming active returns to the foreground first. A change to the state the
// application is already in calls nothing. Starts active in the foreground. Like the platform, it
// also keeps the audio session's application state and tells the session when the application
// resigns and becomes active (after the delegate), so that the session's observers act.
class ApplicationStateTracker {
public:
    explicit ApplicationStateTracker(AppDelegate& delegate);

    void resignActive();
    void becomeActive();
    void enterBackground();
    void enterForeground();

    bool isActive() const { return m_active; }
    bool isInBackground() const { return m_background; }

private:
    AppDelegate& m_delegate;
    bool m_active = true;
    bool m_background = false;
};

} // namespace kx
