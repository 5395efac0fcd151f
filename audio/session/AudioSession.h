#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/session/AudioSessionEvent.h"

namespace sg {
namespace experimental {

// Told when the system interrupts the session's audio and when the interruption ends, after the
// observers.
class AudioSessionDelegate {
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

// The process's audio session: category, active flag, the application's state and the observers
// of interruptions and activation changes. The shell (and tests) call the entry points below when
// the system interrupts audio or the application resigns or becomes active. Main thread only.
class AudioSession {
public:
    enum class ApplicationState { Active, Inactive, Background };
    using Observer = std::function<void(const AudioSessionEvent&)>;

    static AudioSession& shared();

    // False with a message in error when the session refuses the category.
    bool setCategory(const std::string& category, std::string* error);
    const std::string& category() const { return m_category; }
    bool setActive(bool active, std::string* error);
    bool isActive() const { return m_active; }
    // Makes setCategory fail, as a session owned by another application does.
    void setRefusesCategory(bool refuses) { m_refusesCategory = refuses; }

    // Whether another application's audio plays (the session's other-audio-is-playing property); the
    // shell (or a test) reports it, false until then.
    bool isOtherAudioPlaying() const { return m_otherAudioPlaying; }
    void setOtherAudioPlaying(bool playing) { m_otherAudioPlaying = playing; }
    // The audio route (the session's route property: where the sound goes): the route the shell set,
    // else the name of OpenAL's default output device; empty when there is none.
    std::string route() const;
    // Null restores the OpenAL default.
    void setRoute(std::optional<std::string> route) { m_route = std::move(route); }

    ApplicationState applicationState() const { return m_applicationState; }
    void setApplicationState(ApplicationState state) { m_applicationState = state; }

    // Returns a token for removeObserver; observers are called in the order they were added.
    int addObserver(Observer observer);
    void removeObserver(int token);

    // Nobody is the delegate unless made so; a delegate clears itself before it goes.
    void setDelegate(AudioSessionDelegate* delegate) { m_delegate = delegate; }
    AudioSessionDelegate* delegate() const { return m_delegate; }

    // Entry points.
    void interruption(int type);
    void beginInterruption() { interruption(AudioSessionEvent::kInterruptionBegan); }
    void endInterruption() { interruption(AudioSessionEvent::kInterruptionEnded); }
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // The session's log line sink; standard error by default, an empty function restores it.
    static void log(const std::string& line);
    static void setLogSink(std::function<void(const std::string&)> sink);

private:
    void post(const AudioSessionEvent& event);

    std::string m_category;
    bool m_active = false;
    bool m_refusesCategory = false;
    bool m_otherAudioPlaying = false;
    std::optional<std::string> m_route;
    ApplicationState m_applicationState = ApplicationState::Active;
    std::vector<std::pair<int, Observer>> m_observers;
    int m_nextToken = 1;
    AudioSessionDelegate* m_delegate = nullptr;
};

} // namespace experimental
} // namespace sg
