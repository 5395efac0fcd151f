/*
 * Turns interruption and activation events from the audio session into detaching and re-attaching
 * the engine's OpenAL context. What doesn't suit the application's state at that moment is left in
 * a flag for a later activation event. For example, an interruption that begins while active sets
 * pauseOnResignActive, and resigning then detaches the context. If its end arrives while inactive,
 * it sets resumeOnBecomingActive, and becoming active sets the category, activates the session and
 * re-attaches the context.
 */
#include "audio/session/AudioEngineSessionHandler.h"

#include <AL/alc.h>

#include <string>

#include "audio/engine/AudioEngineImpl.h"
#include "audio/session/AudioSession.h"
#include "engine/director/SGDirector.h"

namespace sg {
namespace experimental {

// Static, so the flags outlive a handler, and a new one carries on from the state they were left
// in.
bool AudioEngineSessionHandler::sessionInterrupted = false;
bool AudioEngineSessionHandler::resumeOnBecomingActive = false;
bool AudioEngineSessionHandler::pauseOnResignActive = false;

AudioEngineSessionHandler::AudioEngineSessionHandler()
{
    // The callback holds a bare this, so the handler must be removed from the session before it
    // goes; the token lets the destructor do that.
    m_token = AudioSession::shared().addObserver([this](const AudioSessionEvent& event) { handleInterruption(event); });
}

AudioEngineSessionHandler::~AudioEngineSessionHandler()
{
    AudioSession::shared().removeObserver(m_token);
}

void AudioEngineSessionHandler::handleInterruption(const AudioSessionEvent& event)
{
    AudioSession& session = AudioSession::shared();
    // Read at the moment of the event, so the session's application state must be set before an
    // interruption is posted, or the wrong branch is taken.
    const bool active = session.applicationState() == AudioSession::ApplicationState::Active;
    switch (event.kind) {
    case AudioSessionEvent::Interruption:
        // Types other than the two constants match neither test and change nothing.
        if (event.interruptionType == AudioSessionEvent::kInterruptionBegan) {
            sessionInterrupted = true;
            if (active) {
                AudioSession::log("AVAudioSessionInterruptionTypeBegan, application == UIApplicationStateActive, "
                                  "pauseOnResignActive = true");
                pauseOnResignActive = true;
            } else {
                AudioSession::log("AVAudioSessionInterruptionTypeBegan, application != UIApplicationStateActive, "
                                  "alcMakeContextCurrent(nullptr)");
                // Inactive and Background both come here: the detach doesn't wait for a resign
                // event.
                alcMakeContextCurrent(nullptr);
            }
        } else if (event.interruptionType == AudioSessionEvent::kInterruptionEnded) {
            sessionInterrupted = false;
            if (active) {
                AudioSession::log("AVAudioSessionInterruptionTypeEnded, application == UIApplicationStateActive, "
                                  "alcMakeContextCurrent(s_ALContext)");
                // The session is activated before the context is made current; DidBecomeActive
                // keeps the same order.
                session.setActive(true, nullptr);
                alcMakeContextCurrent(AudioEngineImpl::context());
                SGDirector* director = SGDirector::sharedDirector();
                if (director->isPaused()) {
                    AudioSession::log("AVAudioSessionInterruptionTypeEnded, director was paused, try to resume it.");
                    director->resume();
                }
            } else {
                AudioSession::log("AVAudioSessionInterruptionTypeEnded, application != UIApplicationStateActive, "
                                  "resumeOnBecomingActive = true");
                resumeOnBecomingActive = true;
            }
        }
        break;
    case AudioSessionEvent::WillResignActive:
        AudioSession::log("UIApplicationWillResignActiveNotification");
        if (pauseOnResignActive) {
            // Cleared on use, so later resignations leave the context alone until another
            // interruption begins while active.
            pauseOnResignActive = false;
            AudioSession::log("UIApplicationWillResignActiveNotification, alcMakeContextCurrent(nullptr)");
            alcMakeContextCurrent(nullptr);
        }
        break;
    case AudioSessionEvent::DidBecomeActive:
        AudioSession::log("UIApplicationDidBecomeActiveNotification");
        if (resumeOnBecomingActive) {
            resumeOnBecomingActive = false;
            AudioSession::log("UIApplicationDidBecomeActiveNotification, alcMakeContextCurrent(s_ALContext)");
            // A refused category returns before both the activation and the re-attach.
            if (!session.setCategory(AudioEngineImpl::kAmbientCategory, nullptr)) {
                AudioSession::log("Fail to set audio session.");
                return;
            }
            session.setActive(true, nullptr);
            alcMakeContextCurrent(AudioEngineImpl::context());
        } else if (sessionInterrupted) {
            AudioSession::log("Audio session is still interrupted, pause director!");
        }
        break;
    case AudioSessionEvent::WillTerminate:
        break; // the engine's handler observes only the three notifications above
    }
}

} // namespace experimental
} // namespace sg
