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
class MusicPlayer {
public:
    using FinishHandler = std::function<void(bool successfully)>;

    // Null (error text in error) when the file cannot be read as audio or OpenAL cannot be had.
    static std::unique_ptr<MusicPlayer> create(const std::string& path, std::string* error);
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Starts the thread that fills the three buffers; play does it when needed. Neither decodes on
    // the calling thread: play returns at once and the thread starts the source once it has frames.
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
    // -1 endless, 0 once, n: n more times.
    void setNumberOfLoops(long loops);
    long numberOfLoops() const { return m_loops; }

    void setFinishHandler(FinishHandler handler) { m_finishHandler = std::move(handler); }
    // Frames one refill reads at most: a quarter second at the file's rate, bounded by the file's frames.
    std::int64_t chunkFrames() const { return m_chunkFrames; }
    const std::string& path() const { return m_path; }

private:
    MusicPlayer() = default;
    void threadFunc();
    // With m_mutex held: refills every processed buffer; false once the file has no more frames.
    bool refillLocked();
    bool fillBufferLocked(std::uint32_t buffer);
    void fillFreeBuffersLocked();
    void resetQueueLocked(std::int64_t frame);
    void finishedOnMainThread();

    std::string m_path;
    std::unique_ptr<sg::experimental::AudioDecoder> m_decoder;
    sg::SGScheduler* m_scheduler = nullptr;
    std::uint32_t m_source = 0;
    std::uint32_t m_buffers[3] = {0, 0, 0};
    int m_alFormat = 0;
    std::int64_t m_chunkFrames = 0;
    std::int64_t m_totalFrames = 0;
    // First frame of the oldest queued buffer, and the frames each queued buffer holds (oldest first).
    std::int64_t m_queueStartFrame = 0;
    std::int64_t m_queuedFrames[3] = {0, 0, 0};
    int m_queuedCount = 0;
    // Buffers not queued on the source, waiting for frames.
    std::vector<std::uint32_t> m_freeBuffers;
    std::int64_t m_nextFrame = 0;
    // Where the thread moves the decoder before its next fill; -1 for nowhere.
    std::int64_t m_seekFrame = -1;
    // One refill's frames, made by the thread on its first fill.
    std::unique_ptr<std::int16_t[]> m_chunk;
    bool m_prepared = false;
    bool m_endOfFile = false;
    float m_volume = 1.0f;
    std::atomic<long> m_loops{0};
    long m_loopsLeft = 0;
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_quit{false};
    FinishHandler m_finishHandler;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};
