#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sg {
class SGScheduler;
namespace experimental {

class AudioDecoder;

// One sound file decoded to 16-bit PCM for the audio engine; owned in place by the engine's cache
// table and never moved. A file of at most kWholeDecodeLimit bytes of PCM is decoded whole and
// uploaded to one OpenAL buffer, after which it is ready; a larger one keeps only its first three
// 100 ms chunks and is ready when they are read. Play callbacks run on the decoding thread, load
// callbacks on the main thread.
class AudioCache {
public:
    static constexpr std::int64_t kWholeDecodeLimit = 1048576;
    static constexpr int kStreamChunks = 3;
    using DecoderFactory = std::function<std::unique_ptr<AudioDecoder>()>;

    AudioCache();
    // Ends decoding early, waits for a running decoding task, deletes the buffer and frees the PCM.
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // The decoding task, run on an engine worker.
    void readDataTask();

    // Runs the callback at once when ready, queues it while decoding, drops it after a failed decode.
    void addPlayCallback(std::function<void()> callback);
    // Main thread: called at once with true when ready, with false after a failed decode; else queued
    // until decoding ends.
    void addLoadCallback(std::function<void(bool)> callback);

    bool isReady() const { return m_ready.load(); }
    bool decodeFailed() const { return m_decodeFailed.load(); }
    bool isStreamed() const { return streamChunkFrames != 0; }

    // Set by the engine before the task is queued; the scheduler takes the load callbacks to the main thread.
    std::string fullPath;
    SGScheduler* scheduler = nullptr;
    // Makes the task's decoder (unopened): a plain one unless the engine gives another.
    DecoderFactory decoderFactory;

    // What decoding found; written by the task before ready is set, read-only afterwards.
    std::int64_t dataSize = 0;
    int alFormat = 0;
    int sampleRate = 0;
    std::uint32_t bytesPerFrame = 0;
    int channels = 0;
    std::uint32_t bufferId = 0;
    std::vector<std::int16_t> streamBuffers[kStreamChunks];
    std::uint32_t streamBufferSizes[kStreamChunks] = {0, 0, 0};
    std::uint32_t streamChunkFrames = 0;
    std::uint32_t streamChunkBytes = 0;

private:
    void runPlayCallbacks();
    void invokingLoadCallbacks();
    bool decode();

    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_decodeFailed{false};
    std::atomic<bool> m_exitRequested{false};
    std::int64_t m_bytesRead = 0;
    std::vector<std::int16_t> m_pcmData;
    std::mutex m_callbackMutex;
    std::vector<std::function<void()>> m_playCallbacks;
    std::vector<std::function<void(bool)>> m_loadCallbacks;
    std::mutex m_readMutex;
    // Expires with the cache, so that a posted load-callback run finds it gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace experimental
} // namespace sg
