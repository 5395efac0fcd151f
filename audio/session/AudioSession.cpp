/*
 * Keeps the session's state in memory and passes system events to the observers, and interruptions
 * also to the delegate. Each entry point builds an event and hands it to post(), which calls the
 * observers one after another before it returns.
 */
#include "audio/session/AudioSession.h"

#include <AL/alc.h>

#include <cstdio>

#include "engine/base/SGLog.h"

namespace sg {
namespace experimental {

namespace {
// A function-local static is built on first use, so logging works even during the start-up of
// other static objects.
std::function<void(const std::string&)>& logSink()
{
    static std::function<void(const std::string&)> s_sink;
    return s_sink;
}
} // namespace

AudioSession& AudioSession::shared()
{
    static AudioSession s_session;
    return s_session;
}

bool AudioSession::setCategory(const std::string& category, std::string* error)
{
    // A refusal keeps the earlier category; error may be null.
    if (m_refusesCategory) {
        if (error) {
            *error = "the audio session refused the category " + category;
        }
        return false;
    }
    m_category = category;
    return true;
}

bool AudioSession::setActive(bool active, std::string* error)
{
    (void)error;
    m_active = active;
    return true;
}

int AudioSession::addObserver(Observer observer)
{
    // Tokens count up from 1 and aren't reused, so a stale token or 0 removes nothing.
    const int token = m_nextToken++;
    m_observers.emplace_back(token, std::move(observer));
    return token;
}

void AudioSession::removeObserver(int token)
{
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
        if (it->first == token) {
            m_observers.erase(it);
            return;
        }
    }
}

void AudioSession::post(const AudioSessionEvent& event)
{
    // A copy, so that an observer may remove itself.
    const auto observers = m_observers;
    // An observer added during this pass first hears the next event.
    for (const auto& entry : observers) {
        entry.second(event);
    }
}

void AudioSession::interruption(int type)
{
    AudioSessionEvent event;
    event.kind = AudioSessionEvent::Interruption;
    event.interruptionType = type;
    post(event);
    // The delegate is read after the observers have run, so one they set or clear counts already.
    // Other interruption types reach only the observers.
    if (m_delegate && type == AudioSessionEvent::kInterruptionBegan) {
        m_delegate->beginInterruption();
    } else if (m_delegate && type == AudioSessionEvent::kInterruptionEnded) {
        m_delegate->endInterruption();
    }
}

// Posts the event only; the application state changes through setApplicationState.
void AudioSession::applicationWillResignActive()
{
    AudioSessionEvent event;
    event.kind = AudioSessionEvent::WillResignActive;
    post(event);
}

void AudioSession::applicationDidBecomeActive()
{
    AudioSessionEvent event;
    event.kind = AudioSessionEvent::DidBecomeActive;
    post(event);
}

void AudioSession::applicationWillTerminate()
{
    AudioSessionEvent event;
    event.kind = AudioSessionEvent::WillTerminate;
    post(event);
}

std::string AudioSession::route() const
{
    if (m_route) {
        return *m_route;
    }
    // The name can be null, which std::string must not be built from.
    const ALCchar* name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    return name ? std::string(name) : std::string();
}

void AudioSession::log(const std::string& line)
{
    if (logSink()) {
        logSink()(line);
    } else {
        SGLog::line(stderr, "", line);
    }
}

void AudioSession::setLogSink(std::function<void(const std::string&)> sink)
{
    logSink() = std::move(sink);
}

} // namespace experimental
} // namespace sg
