#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/StreamThreadWaits.h"

namespace sg {
class SGScheduler;
namespace experimental {
class AudioDecoder;
}
} // namespace sg

// One long sound played from a file on an OpenAL source of its own (in the audio engine's context),
// streamed through three buffers that a thread of the player's own refills. Loops endlessly (-1) or a
// set number of extra times; the finish handler runs on the main thread when the file played out.
// Stop keeps the position, like pause; after a finish the position is back at the start. The
// destructor ends and joins the thread. Main thread only, apart from the thread it owns.
// The thread decodes with no lock held and looks for an end or a reset before every read after a
// chunk's first: the main thread's calls (the destructor included) never wait on more than one pass
// of the file. A file no longer than a buffer is decoded once and its passes are copied from memory.
class MusicPlayer {
public:
    using FinishHandler = std::function<void(bool successfully)>;

    // Null (error text in error) when the file cannot be read as audio or OpenAL cannot be had.
    static std::unique_ptr<MusicPlayer> create(const std::string& path, std::string* error);
    // The same on a decoder already open on path; the player owns it (its thread alone reads it).
    static std::unique_ptr<MusicPlayer> create(std::unique_ptr<sg::experimental::AudioDecoder> decoder,
                                               const std::string& path, std::string* error);
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Starts the thread that fills the three buffers; play does it when needed. Neither decodes on
    // the calling thread: play returns at once and the thread starts the source once it has frames.
    // A playing music whose source ran dry (its thread held up past its buffers) is started again.
    bool prepareToPlay();
    bool play();
    void pause();
    void stop();
    bool isPlaying() const { return m_playing.load(); }

    double duration() const;
    double currentTime() const;
    // Moves the position (seconds from the start); a playing player goes on from there.
    void setCurrentTime(double seconds);

    void setVolume(float volume);
    float volume() const { return m_volume; }
    // -1 endless, 0 once, n: n more times. Set it before the first play or prepare: a thread already
    // running may have filled its buffers by the count it had. The same count again changes nothing.
    void setNumberOfLoops(long loops);
    long numberOfLoops() const { return m_loops; }

    void setFinishHandler(FinishHandler handler) { m_finishHandler = std::move(handler); }
    // Frames one buffer holds: a quarter second at the file's rate (a file's rate is at most the
    // fastest device's). A looping file shorter than that fills it with as many passes as fit.
    std::int64_t chunkFrames() const { return m_chunkFrames; }
    const std::string& path() const { return m_path; }
    // The thread's waits between its passes so far (see StreamThreadWaits).
    sg::experimental::StreamThreadWaits threadWaits() const;

private:
    MusicPlayer() = default;
    void threadFunc();
    // Thread only, no lock held: decodes up to m_chunkFrames frames into m_chunk, rewinding at the
    // end of the file while loops are left; 0 once the file has no more frames. Stops before its next
    // read when the player is ending or its queue was reset since generation (the chunk is dropped).
    std::int64_t decodeChunk(std::uint64_t generation);
    // Thread only, for a file repeated from memory: decodes it on the first call, then fills the chunk
    // as decodeChunk does, whole passes at a time.
    void decodeWholeFileOnce();
    std::int64_t fillFromMemory(std::uint64_t generation);
    // With m_mutex held, thread only: takes the main thread's position and loop requests.
    void takeRequestsLocked();
    // With m_mutex held: takes back the buffers the source has played; a source that ran dry (stopped)
    // has played them all and goes back to its initial state, so new buffers count as unplayed.
    void reclaimPlayedLocked(int state);
    void queueChunkLocked(std::int64_t frames);
    // With m_mutex held: a playing music's source is started (or resumed) while it has buffers queued;
    // false when it ran dry since the thread looked (the thread then goes round at once).
    bool startSourceLocked();
    bool playedOutLocked(int state) const;
    void resetQueueLocked(std::int64_t frame);
    // With m_mutex held: the thread has something to take; a wake while it decodes is not lost.
    void wakeLocked();
    void finishedOnMainThread();

    std::string m_path;
    // Read by the thread alone once it runs (create reads its header before).
    std::unique_ptr<sg::experimental::AudioDecoder> m_decoder;
    sg::SGScheduler* m_scheduler = nullptr;
    std::uint32_t m_source = 0;
    std::uint32_t m_buffers[3] = {0, 0, 0};
    int m_alFormat = 0;
    int m_channels = 0;
    int m_sampleRate = 0;
    std::int64_t m_chunkFrames = 0;
    std::int64_t m_totalFrames = 0;
    // The file is no longer than a buffer: the thread decodes it once and repeats it from memory.
    bool m_fromMemory = false;

    // Under m_mutex. First frame of the oldest queued buffer, and the frames each queued buffer holds
    // (oldest first).
    std::int64_t m_queueStartFrame = 0;
    std::int64_t m_queuedFrames[3] = {0, 0, 0};
    int m_queuedCount = 0;
    // Buffers not queued on the source, waiting for frames.
    std::vector<std::uint32_t> m_freeBuffers;
    // Where the thread moves the decoder before its next fill; -1 for nowhere.
    std::int64_t m_seekFrame = -1;
    // Counts the queue's resets (changed under m_mutex, read by the decoding thread between passes):
    // a chunk decoded before a reset is dropped, not queued.
    std::atomic<std::uint64_t> m_generation{0};
    // The loop count changed since the thread last looked.
    bool m_loopsChanged = false;
    // A request came since the thread last took them (it may have been decoding then).
    bool m_wakePending = false;
    bool m_prepared = false;
    float m_volume = 1.0f;
    std::atomic<long> m_loops{0};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_quit{false};

    // The thread's own decoding state, never touched by another thread once it runs.
    std::unique_ptr<std::int16_t[]> m_chunk;
    // A file repeated from memory: its frames (m_passFrames, read once) repeated m_tilePasses times,
    // as many as fit in a buffer; m_passDecoded once it was read.
    std::vector<std::int16_t> m_tile;
    std::int64_t m_passFrames = 0;
    std::int64_t m_tilePasses = 0;
    bool m_passDecoded = false;
    // Where the decoder moves before its next read (taken from m_seekFrame); -1 for nowhere.
    std::int64_t m_pendingSeek = -1;
    std::int64_t m_nextFrame = 0;
    long m_loopsLeft = 0;
    bool m_endOfFile = false;

    FinishHandler m_finishHandler;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Under m_mutex.
    sg::experimental::StreamThreadWaits m_waits;
    std::thread m_thread;
};
