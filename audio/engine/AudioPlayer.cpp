#include "audio/engine/AudioPlayer.h"

#include <AL/al.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "audio/decoding/AudioDecoder.h"
#include "audio/engine/AudioCache.h"
#include "engine/base/SGLog.h"

namespace sg {
namespace experimental {

AudioPlayer::AudioPlayer(std::uint32_t source, bool loopFlag, float gain, AudioCache* pendingCache)
    : m_pendingCache(pendingCache), m_source(source)
{
    m_volume = gain;
    loop = loopFlag;
    decoderFactory = [] { return std::make_unique<AudioDecoder>(); };
}

AudioPlayer::~AudioPlayer()
{
    destroy();
    {
        std::lock_guard<std::mutex> hold(m_sleepMutex);
        m_destroyed = true;
    }
    m_sleepCondition.notify_all();
    if (m_streamThread.joinable()) {
        m_streamThread.join();
    }
    if (m_bufferIds[0] != 0) {
        alDeleteBuffers(3, m_bufferIds);
    }
}

bool AudioPlayer::play2d(AudioCache* cache)
{
    if (!cache->isReady()) {
        m_removalMarked = true;
        return false;
    }
    // Held from the first touch of the source to its start: a destroy waits for the start to end, and
    // once destroyed (the source may already belong to another player) nothing here touches it.
    std::unique_lock<std::mutex> hold(m_sleepMutex);
    if (m_destroyed) {
        m_removalMarked = true;
        return false;
    }
    m_cache = cache;
    alSourcei(m_source, AL_BUFFER, 0);
    alSourcef(m_source, AL_PITCH, 1.0f);
    alSourcef(m_source, AL_GAIN, m_volume);
    alSourcei(m_source, AL_LOOPING, AL_FALSE);

    if (cache->isStreamed()) {
        alGetError();
        alGenBuffers(3, m_bufferIds);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            SGLog::print("%s:alGenBuffers error code:%x",
                         "bool sg::experimental::AudioPlayer::play2d(sg::experimental::AudioCache *)",
                         static_cast<unsigned>(error));
            m_bufferIds[0] = m_bufferIds[1] = m_bufferIds[2] = 0;
            m_removalMarked = true;
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            alBufferData(m_bufferIds[i], cache->alFormat, cache->streamBuffers[i].data(),
                         static_cast<ALsizei>(cache->streamBufferSizes[i]), cache->sampleRate);
        }
        m_streaming = true;
        alSourceQueueBuffers(m_source, 3, m_bufferIds);
        // The stream goes on right after the frames the cache's three chunks hold.
        std::int64_t first = 0;
        for (std::uint32_t size : cache->streamBufferSizes) {
            first += size / cache->bytesPerFrame;
        }
        m_threadEnded = false;
        m_streamThread = std::thread(&AudioPlayer::rotateBufferThread, this, first);
    } else {
        if (loop) {
            alSourcei(m_source, AL_LOOPING, AL_TRUE);
        }
        alSourcei(m_source, AL_BUFFER, static_cast<ALint>(cache->bufferId));
    }
    alGetError();
    if (m_paused) {
        // Paused while its file decoded: it starts paused, at no gain until the pause, so nothing sounds.
        alSourcef(m_source, AL_GAIN, 0.0f);
        alSourcePlay(m_source);
        alSourcePause(m_source);
        alSourcef(m_source, AL_GAIN, m_volume);
    } else {
        alSourcePlay(m_source);
    }
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        SGLog::print("%s:alSourcePlay error code:%x",
                     "bool sg::experimental::AudioPlayer::play2d(sg::experimental::AudioCache *)",
                     static_cast<unsigned>(error));
        m_removalMarked = true;
        return false;
    }
    m_started = true;
    return true;
}

void AudioPlayer::rotateBufferThread(std::int64_t firstFrame)
{
    AudioCache* cache = m_cache;
    const std::unique_ptr<AudioDecoder> opened = decoderFactory();
    AudioDecoder& decoder = *opened;
    if (!decoder.open(cache->fullPath)) {
        SGLog::print("%s: ExtAudioFileOpenURL FAILED, Error = %ld",
                     "void sg::experimental::AudioPlayer::rotateBufferThread(int)", decoder.error());
        m_threadEnded = true;
        return;
    }
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(cache->streamChunkFrames) * cache->channels);
    if (firstFrame != 0 && !m_destroyed) {
        decoder.seek(firstFrame);
    }
    // Reads the next chunk, going back to the start when looping; 0 once the stream has no more
    // frames (a looping file with nothing to read even from the start ends instead of spinning).
    const auto readChunk = [&]() -> std::int64_t {
        std::int64_t frames = decoder.readFrames(chunk.data(), cache->streamChunkFrames);
        if (frames == 0 && loop) {
            decoder.seek(0);
            frames = decoder.readFrames(chunk.data(), cache->streamChunkFrames);
        }
        return frames;
    };
    // The player's buffers out of the queue, waiting for frames (after a dry run, or at the end).
    std::vector<ALuint> spare;
    // Queues the chunk read; true when the source had stopped. Played buffers come back first. A
    // stopped source counts every buffer queued on it as played: all come back, and the source goes
    // back to its initial state so that the refilled ones count as unplayed.
    const auto queueChunk = [&](std::int64_t frames) {
        ALint state = 0;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        ALint played = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &played);
        for (; played > 0; --played) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            spare.push_back(buffer);
        }
        const bool stopped = state == AL_STOPPED;
        if (stopped) {
            alSourceRewind(m_source);
        }
        if (spare.empty()) {
            return stopped;
        }
        const ALuint buffer = spare.back();
        spare.pop_back();
        alBufferData(buffer, cache->alFormat, chunk.data(), static_cast<ALsizei>(frames * cache->bytesPerFrame),
                     cache->sampleRate);
        alSourceQueueBuffers(m_source, 1, &buffer);
        return stopped;
    };
    // The source is touched under the lock, and only while not destroyed: a destroy waits for that
    // touch, and the source may belong to another player right after it. Decodes run unlocked, so
    // that the game's pause, resume and stop never wait on one; the lock is taken afresh after each,
    // and a destroy that came meanwhile drops what was read.
    std::unique_lock<std::mutex> hold(m_sleepMutex);
    while (!m_destroyed) {
        m_wakeRequested = false;
        ALint state = 0;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        std::size_t wanted = 0;
        // Stopped while not paused by the game: the source ran dry before the end (the thread was held
        // up past its buffers; the end and a destroy leave this loop first). It is refilled and started
        // again from where the stream is, so the sound goes on.
        if (state == AL_PLAYING || (state == AL_STOPPED && !m_paused)) {
            ALint processed = 0;
            alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
            wanted = static_cast<std::size_t>(std::max(0, processed)) + spare.size();
        }
        bool restart = false;
        bool ended = false;
        // At most two rounds of the three buffers a pass, whatever the source reports.
        for (int round = 0; wanted > 0 && round < 2 * AudioCache::kStreamChunks; ++round) {
            hold.unlock();
            const std::int64_t frames = readChunk();
            hold.lock();
            if (m_destroyed) {
                break;
            }
            if (frames == 0) {
                ended = true;
                break;
            }
            // The game may have paused or resumed during the read: the source is looked at afresh.
            restart = queueChunk(frames) || restart;
            wanted = std::max(wanted - 1, spare.size());
        }
        if (m_destroyed) {
            break;
        }
        // A source the game paused meanwhile keeps its refilled queue; the resume starts it.
        if (restart && !m_paused) {
            alSourcePlay(m_source);
        }
        if (ended) {
            // The end: the queue plays out, and the engine's update ends the sound once it stops.
            m_destroyed = true;
            break;
        }
        // A resume or destroy during the pass is not slept through.
        m_waits.wait(m_sleepCondition, hold, std::chrono::milliseconds(75),
                     [this] { return m_destroyed || m_wakeRequested; });
    }
    hold.unlock();
    m_threadEnded = true;
}

void AudioPlayer::destroy()
{
    {
        std::lock_guard<std::mutex> hold(m_sleepMutex);
        // Only once: afterwards the source may already play for another player.
        if (!m_sourceReleased && (m_started || m_streaming)) {
            alSourceStop(m_source);
            alSourcei(m_source, AL_BUFFER, 0);
            alGetError();
        }
        m_sourceReleased = true;
        m_destroyed = true;
        if (m_streaming) {
            // Retired by the engine once its thread has ended.
            m_removalMarked = true;
        } else if (m_started) {
            m_removalMarked = true;
        }
        m_started = false;
    }
    m_sleepCondition.notify_all();
}

int AudioPlayer::pause()
{
    std::lock_guard<std::mutex> hold(m_sleepMutex);
    m_paused = true;
    if (m_sourceReleased) {
        return AL_NO_ERROR; // the source may play for another player now
    }
    if (!m_started) {
        return AL_NO_ERROR; // the start to come starts it paused
    }
    alGetError();
    alSourcePause(m_source);
    return alGetError();
}

int AudioPlayer::resume()
{
    {
        std::lock_guard<std::mutex> hold(m_sleepMutex);
        m_paused = false;
        if (m_sourceReleased || !m_started) {
            return AL_NO_ERROR; // not started yet: the start plays it
        }
        ALint state = 0;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        if (!m_streaming && state == AL_STOPPED) {
            return AL_NO_ERROR; // played to its end before the pause: the engine's update ends it
        }
        if (state != AL_STOPPED) {
            alGetError();
            alSourcePlay(m_source);
            return alGetError();
        }
        m_wakeRequested = true;
    }
    // A stream that ran dry before or during the pause: the thread refills and starts it (once its
    // stream has ended, the engine's update ends the sound instead).
    m_sleepCondition.notify_all();
    return AL_NO_ERROR;
}

int AudioPlayer::setVolume(float gain)
{
    std::lock_guard<std::mutex> hold(m_sleepMutex);
    m_volume = gain;
    if (m_sourceReleased || !m_started) {
        return AL_NO_ERROR; // the start to come sets it
    }
    alGetError();
    alSourcef(m_source, AL_GAIN, gain);
    return alGetError();
}

StreamThreadWaits AudioPlayer::threadWaits() const
{
    std::lock_guard<std::mutex> hold(m_sleepMutex);
    return m_waits;
}

int AudioPlayer::setLoop(bool flag)
{
    std::lock_guard<std::mutex> hold(m_sleepMutex);
    if (m_streaming && m_destroyed) {
        return AL_NO_ERROR; // its stream thread is ending
    }
    loop = flag;
    if (m_streaming || m_sourceReleased || !m_started) {
        return AL_NO_ERROR; // the stream thread reads it each chunk; a start to come sets it
    }
    alGetError();
    alSourcei(m_source, AL_LOOPING, flag ? AL_TRUE : AL_FALSE);
    return alGetError();
}

} // namespace experimental
} // namespace sg
