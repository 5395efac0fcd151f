#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/engine/StreamThreadWaits.h"

namespace sg {
namespace experimental {

class AudioCache;
class AudioDecoder;

// Plays one cache on one OpenAL source lent by the engine; owned by the engine's player table. A
// streamed cache gets three buffers of its own, refilled by a thread of the player's own that the
// destructor joins. Flags shared with the decoding and stream threads are atomics. The start and the
// stream thread touch the source under sleepMutex, and only while not destroyed, the game's pause,
// resume, volume and loop flag under it too, and not once destroy released it: once destroy has
// returned the source may be lent to another player, and nothing of this one reaches it. The thread
// decodes with sleepMutex released, so no call of the game waits on a decode; it looks for a destroy
// after each decode, and the destructor's join waits for one at most.
// A streamed source that ran dry (its thread held up past the three buffers) is refilled and started
// again by the thread; the sound ends only once its thread is done (the file's end without loop).
class AudioPlayer {
public:
    using FinishCallback = std::function<void(int, const std::string&)>;
    using DecoderFactory = std::function<std::unique_ptr<AudioDecoder>()>;

    AudioPlayer(std::uint32_t source, bool loop, float volume, AudioCache* pendingCache);
    // Destroys, wakes and joins the stream thread, deletes the stream buffers.
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Starts on a ready cache (paused when the game paused it before); false (and marked for removal)
    // when the cache is not ready, the player was destroyed, or OpenAL refuses. A destroyed player never touches the source; a destroy waits
    // for a start that is setting the source up.
    bool play2d(AudioCache* cache);
    // Stops the source and ends the stream thread; a started player is marked for removal.
    void destroy();
    // The game's loop flag; returns the OpenAL error (0 for none). Ordered with the start under
    // sleepMutex like the volume: a started source decoded at once gets it at once, a streaming one
    // reads it each chunk and ignores it once destroyed.
    int setLoop(bool loop);
    // The game's pause and resume; each returns the OpenAL error (0 for none). Before the start they
    // only mark it: a player paused then starts paused, silent, and its resume plays it. The stream
    // thread leaves a paused source alone, even one that ran dry; a resumed source that ran dry is
    // refilled and started by the thread, never replayed from its played buffers. A whole sound that
    // played to its end before the pause stays ended: the resume never starts it over.
    int pause();
    int resume();
    // The game's volume; returns the OpenAL error (0 for none). Ordered with the start under sleepMutex:
    // a start still under way reads it when it sets the gain, a started source gets it at once.
    int setVolume(float gain);

    std::uint32_t source() const { return m_source; }
    AudioCache* pendingCache() const { return m_pendingCache; }
    std::atomic<bool> loop{false};
    FinishCallback finishCallback;
    // Makes the stream thread's decoder (unopened): a plain one unless replaced before play2d.
    DecoderFactory decoderFactory;

    bool isDestroyed() const { return m_destroyed.load(); }
    bool isRemovalMarked() const { return m_removalMarked.load(); }
    void markForRemoval() { m_removalMarked = true; }
    bool isStarted() const { return m_started.load(); }
    bool isStreaming() const { return m_streaming.load(); }
    // True once the stream thread has returned (or when there never was one). Set after its last touch
    // of the source: a streaming sound whose thread ended and whose source stopped has played out.
    bool streamThreadEnded() const { return m_threadEnded.load(); }
    // The stream thread's waits between its passes so far (see StreamThreadWaits).
    StreamThreadWaits threadWaits() const;

private:
    void rotateBufferThread(std::int64_t firstFrame);

    AudioCache* m_cache = nullptr;
    AudioCache* m_pendingCache = nullptr;
    std::uint32_t m_source = 0;
    std::atomic<bool> m_destroyed{false};
    std::atomic<bool> m_removalMarked{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_streaming{false};
    std::atomic<bool> m_threadEnded{true};
    // Paused by the game; changed under sleepMutex.
    std::atomic<bool> m_paused{false};
    // The game's volume; under sleepMutex, so that the start and setVolume see each other's.
    float m_volume = 1.0f;
    // Set under sleepMutex by a resume that needs the stream thread; its next wait returns at once.
    bool m_wakeRequested = false;
    bool m_sourceReleased = false;
    std::uint32_t m_bufferIds[3] = {0, 0, 0};
    std::thread m_streamThread;
    std::condition_variable m_sleepCondition;
    // Under m_sleepMutex.
    StreamThreadWaits m_waits;
    mutable std::mutex m_sleepMutex;
};

} // namespace experimental
} // namespace sg
