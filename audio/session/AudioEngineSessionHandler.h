#pragma once

#include "audio/session/AudioSessionEvent.h"

namespace sg {
namespace experimental {

// Follows the audio session's interruptions and the application's activation for the audio engine:
// detaches and re-attaches the engine's OpenAL context and re-activates the session. It never pauses
// or resumes sounds. Observes the shared session from construction to destruction. Main thread only.
class AudioEngineSessionHandler {
public:
    AudioEngineSessionHandler();
    ~AudioEngineSessionHandler();
    AudioEngineSessionHandler(const AudioEngineSessionHandler&) = delete;
    AudioEngineSessionHandler& operator=(const AudioEngineSessionHandler&) = delete;

    void handleInterruption(const AudioSessionEvent& event);

    // The three process-wide session flags.
    static bool sessionInterrupted;
    static bool resumeOnBecomingActive;
    static bool pauseOnResignActive;

private:
    int m_token = 0;
};

} // namespace experimental
} // namespace sg
