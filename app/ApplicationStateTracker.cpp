#include "app/ApplicationStateTracker.h"

#include "app/AppDelegate.h"

namespace kx {

ApplicationStateTracker::ApplicationStateTracker(AppDelegate& delegate) : m_delegate(delegate) {}

void ApplicationStateTracker::resignActive() {
    if (m_active) {
        m_active = false;
        m_delegate.applicationWillResignActive();
    }
}

void ApplicationStateTracker::becomeActive() {
    enterForeground();
    if (!m_active) {
        m_active = true;
        m_delegate.applicationDidBecomeActive();
    }
}

void ApplicationStateTracker::enterBackground() {
    resignActive();
    if (!m_background) {
        m_background = true;
        m_delegate.applicationDidEnterBackground();
    }
}

void ApplicationStateTracker::enterForeground() {
    if (m_background) {
        m_background = false;
        m_delegate.applicationWillEnterForeground();
    }
}

} // namespace kx
