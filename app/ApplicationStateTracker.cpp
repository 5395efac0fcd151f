/*
 * Turns state requests into delegate and audio session calls, guarded by two flags so that a
 * repeated request does nothing. The flags are written before the calls they guard, so a nested
 * request from a callback already sees the new state. The session is given its state before the
 * delegate is called, except when resigning, where the delegate goes first.
 */
#include "app/ApplicationStateTracker.h"

#include "app/AppDelegate.h"
#include "audio/session/AudioSession.h"

namespace kx {

namespace {

using sg::experimental::AudioSession;

} // namespace

ApplicationStateTracker::ApplicationStateTracker(AppDelegate& delegate) : m_delegate(delegate) {}

void ApplicationStateTracker::resignActive() {
    if (m_active) {
        m_active = false;
        m_delegate.applicationWillResignActive();
        AudioSession& session = AudioSession::shared();
        session.applicationWillResignActive();
        session.setApplicationState(AudioSession::ApplicationState::Inactive);
    }
}

void ApplicationStateTracker::becomeActive() {
    // From the background this passes through Inactive before Active.
    enterForeground();
    if (!m_active) {
        m_active = true;
        AudioSession& session = AudioSession::shared();
        session.setApplicationState(AudioSession::ApplicationState::Active);
        m_delegate.applicationDidBecomeActive();
        session.applicationDidBecomeActive();
    }
}

void ApplicationStateTracker::enterBackground() {
    resignActive();
    if (!m_background) {
        m_background = true;
        AudioSession::shared().setApplicationState(AudioSession::ApplicationState::Background);
        m_delegate.applicationDidEnterBackground();
    }
}

void ApplicationStateTracker::enterForeground() {
    if (m_background) {
        m_background = false;
        AudioSession::shared().setApplicationState(AudioSession::ApplicationState::Inactive);
        m_delegate.applicationWillEnterForeground();
    }
}

} // namespace kx
