#pragma once

#include <functional>
#include <string>

#include "audio/engine/AudioLimitProfile.h"

namespace sg {
namespace experimental {

class AudioEngineImpl;

// Plays sound effects by audio id: ids count up from 0 and are never reused; -1 means no sound and is
// what every refused start returns. Files decode on four worker threads; finish callbacks run on the
// main thread in the engine's per-frame update, only for sounds that ran out by themselves. Every
// operation runs on the main thread; one that takes an id ignores an id that is not live.
class AudioEngine {
public:
    static constexpr int kInstanceLimit = 24;
    enum State { kStateStarting = 0, kStatePlaying = 1, kStatePaused = 2 };

    static bool ensureInitialized();
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioLimitProfile* profile = nullptr);
    static void stop(int audioId);
    static void stopAll();
    // A pause by the id's owner keeps it paused past resumeAll, even one that found it paused by pauseAll.
    // An id still starting (its file decoding) is paused too: it starts paused, and a resume plays it
    // (back to starting when it has not started yet).
    static void pause(int audioId);
    static void resume(int audioId);
    // Pauses every playing or starting id and records them (a second pauseAll adds to the record).
    static void pauseAll();
    // Resumes only the ids pauseAll paused that still stand paused and that their owner neither
    // resumed nor paused since; what was paused before, or stopped meanwhile, stays as it is.
    static void resumeAll();
    static void setVolume(int audioId, float volume);
    static float getVolume(int audioId);
    static void setLoop(int audioId, bool loop);
    static bool isLoop(int audioId);
    static void setFinishCallback(int audioId, std::function<void(int, const std::string&)> callback);
    static void remove(int audioId);
    static void addTask(std::function<void()> task);

    // The id's state, -1 when it is not live.
    static int getState(int audioId);
    // The path a live id was started with; empty otherwise.
    static std::string filePathOf(int audioId);
    // Called on the main thread once the id's player has started: it sounds, or stands paused when it
    // was paused before its start.
    static void markPlaying(int audioId);
    // Null until ensureInitialized succeeded.
    static AudioEngineImpl* impl();
    // Tears the engine down: every player, stream and worker thread ends and is joined, the caches,
    // sources, context and device go, ids are forgotten. Runs at process exit; the next
    // ensureInitialized starts afresh.
    static void end();
};

} // namespace experimental
} // namespace sg
