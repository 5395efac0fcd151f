#include "audio/engine/AudioCache.h"

#include <AL/al.h>

#include <algorithm>
#include <cstdio>

#include "audio/decoding/AudioDecoder.h"
#include "engine/scheduling/SGScheduler.h"
#include "engine/base/SGLog.h"

namespace sg {
namespace experimental {

namespace {
const char* const kReadDataTask = "void sg::experimental::AudioCache::readDataTask()";
}

AudioCache::AudioCache() : decoderFactory([] { return std::make_unique<AudioDecoder>(); }) {}

AudioCache::~AudioCache()
{
    m_exitRequested = true;
    // Waits for a running decoding task.
    std::lock_guard<std::mutex> wait(m_readMutex);
    if (bufferId != 0 && m_ready) {
        alDeleteBuffers(1, &bufferId);
        bufferId = 0;
    }
}

bool AudioCache::decode()
{
    const std::unique_ptr<AudioDecoder> made = decoderFactory();
    AudioDecoder& decoder = *made;
    if (!decoder.open(fullPath)) {
        SGLog::print("%s: ExtAudioFileOpenURL FAILED, Error = %ld", kReadDataTask, decoder.error());
        return false;
    }
    if (decoder.channels() > 2) {
        SGLog::print("%s: Unsupported Format, channel count is greater than stereo", kReadDataTask);
        return false;
    }
    if (decoder.channels() < 1 || decoder.sampleRate() <= 0) {
        SGLog::print("%s: ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat) FAILED, Error = %ld",
                     kReadDataTask, 0L);
        return false;
    }
    if (decoder.frames() < 0) {
        SGLog::print("%s: ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = %ld",
                     kReadDataTask, 0L);
        return false;
    }
    channels = decoder.channels();
    bytesPerFrame = static_cast<std::uint32_t>(channels) * 2;
    dataSize = decoder.frames() * bytesPerFrame;
    alFormat = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    sampleRate = decoder.sampleRate();

    if (dataSize > kWholeDecodeLimit) {
        // 100 ms chunks, but none longer than the file: the header's rate alone sizes nothing.
        const std::int64_t chunkFrames = decoder.framesFor(0.1);
        streamChunkBytes = bytesPerFrame * static_cast<std::uint32_t>(chunkFrames);
        std::int64_t left = decoder.frames();
        for (int i = 0; i < kStreamChunks; ++i) {
            // Sized to the frames still in the file and cut to those actually read.
            const std::int64_t want = std::min(chunkFrames, left);
            streamBuffers[i].assign(static_cast<std::size_t>(want * channels), 0);
            const std::int64_t got = decoder.readFrames(streamBuffers[i].data(), want);
            streamBuffers[i].resize(static_cast<std::size_t>(got * channels));
            streamBufferSizes[i] = static_cast<std::uint32_t>(got) * bytesPerFrame;
            left -= got;
        }
        streamChunkFrames = static_cast<std::uint32_t>(chunkFrames);
        // In the runtime log's form: tells a player of the game (and its tests) that the file streams.
        SGLog::print("[DARidevi] - [AudioCache] streaming %s: %lld bytes of PCM", fullPath.c_str(),
                     static_cast<long long>(dataSize));
        return true;
    }

    // Whole decode in 0.3 s chunks; the buffer is uploaded once the whole file is in memory.
    m_pcmData.assign(static_cast<std::size_t>(dataSize / 2), 0);
    const std::int64_t chunkFrames = decoder.framesFor(0.3);
    std::int64_t frameCount = decoder.frames();
    std::int64_t done = 0;
    while (done < frameCount && !m_exitRequested) {
        const std::int64_t want = std::min(chunkFrames, frameCount - done);
        const std::int64_t got = decoder.readFrames(m_pcmData.data() + done * channels, want);
        if (got <= 0) {
            break; // a short file only shortens the data
        }
        done += got;
    }
    m_bytesRead = dataSize;
    if (m_exitRequested) {
        return false;
    }
    alGetError();
    alGenBuffers(1, &bufferId);
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) {
        // Only the frames read: a file shorter than its header says plays no silence past its end.
        alBufferData(bufferId, alFormat, m_pcmData.data(), static_cast<ALsizei>(done * bytesPerFrame), sampleRate);
        error = alGetError();
    }
    if (error != AL_NO_ERROR) {
        SGLog::print("%s: attaching audio to buffer fail: %x", kReadDataTask, static_cast<unsigned>(error));
        if (bufferId != 0) {
            alDeleteBuffers(1, &bufferId);
            bufferId = 0;
        }
        return false;
    }
    // OpenAL keeps its own copy.
    std::vector<std::int16_t>().swap(m_pcmData);
    return true;
}

void AudioCache::readDataTask()
{
    bool ok;
    {
        std::lock_guard<std::mutex> hold(m_readMutex);
        ok = decode();
    }
    if (ok) {
        m_ready = true;
    } else {
        m_decodeFailed = true;
    }
    runPlayCallbacks();
    invokingLoadCallbacks();
}

void AudioCache::addPlayCallback(std::function<void()> callback)
{
    std::lock_guard<std::mutex> hold(m_callbackMutex);
    if (m_ready) {
        callback();
    } else if (!m_decodeFailed) {
        m_playCallbacks.push_back(std::move(callback));
    }
}

void AudioCache::runPlayCallbacks()
{
    std::lock_guard<std::mutex> hold(m_callbackMutex);
    // After a failed decode the queued callbacks are dropped.
    if (m_ready) {
        for (auto& callback : m_playCallbacks) {
            callback();
        }
    }
    m_playCallbacks.clear();
}

void AudioCache::addLoadCallback(std::function<void(bool)> callback)
{
    if (m_ready) {
        callback(true);
    } else if (m_decodeFailed) {
        callback(false);
    } else {
        m_loadCallbacks.push_back(std::move(callback));
    }
}

void AudioCache::invokingLoadCallbacks()
{
    if (!scheduler) {
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    scheduler->postToMainThread([this, alive] {
        if (!alive.lock()) {
            return;
        }
        std::vector<std::function<void(bool)>> callbacks;
        callbacks.swap(m_loadCallbacks);
        const bool ready = m_ready;
        for (auto& callback : callbacks) {
            callback(ready);
        }
    });
}

} // namespace experimental
} // namespace sg
