#include "audio/engine/AudioPlayer.h"

#include <AL/al.h>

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
    volume = gain;
    loop = loopFlag;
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
    alSourcef(m_source, AL_GAIN, volume.load());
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
    alSourcePlay(m_source);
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
    AudioDecoder decoder;
    if (!decoder.open(cache->fullPath)) {
        SGLog::print("%s: ExtAudioFileOpenURL FAILED, Error = %ld",
                     "void sg::experimental::AudioPlayer::rotateBufferThread(int)", decoder.error());
        m_threadEnded = true;
        return;
    }
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(cache->streamChunkFrames) * cache->channels);
    if (firstFrame != 0) {
        decoder.seek(firstFrame);
    }
    // Each pass touches the source under the lock, and only while not destroyed: a destroy waits for
    // the pass, and the source may belong to another player right after it.
    std::unique_lock<std::mutex> hold(m_sleepMutex);
    while (!m_destroyed) {
        ALint state = 0;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
            ALint processed = 0;
            alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0) {
                std::int64_t frames = decoder.readFrames(chunk.data(), cache->streamChunkFrames);
                if (frames == 0) {
                    if (!loop) {
                        m_destroyed = true;
                        break;
                    }
                    decoder.seek(0);
                    frames = decoder.readFrames(chunk.data(), cache->streamChunkFrames);
                    if (frames == 0) {
                        // Nothing to read even from the start: stop instead of spinning.
                        m_destroyed = true;
                        break;
                    }
                }
                ALuint buffer = 0;
                alSourceUnqueueBuffers(m_source, 1, &buffer);
                alBufferData(buffer, cache->alFormat, chunk.data(),
                             static_cast<ALsizei>(frames * cache->bytesPerFrame), cache->sampleRate);
                alSourceQueueBuffers(m_source, 1, &buffer);
            }
        }
        if (m_destroyed) {
            break;
        }
        m_sleepCondition.wait_for(hold, std::chrono::milliseconds(75));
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

bool AudioPlayer::setLoop(bool flag)
{
    if (m_streaming && m_destroyed) {
        return false;
    }
    loop = flag;
    return true;
}

} // namespace experimental
} // namespace sg
