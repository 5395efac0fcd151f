#include "audio/music/MusicPlayer.h"

#include <AL/al.h>

#include <chrono>
#include <vector>

#include "audio/decoding/AudioDecoder.h"
#include "audio/engine/AudioEngine.h"
#include "engine/director/SGDirector.h"
#include "engine/scheduling/SGScheduler.h"

using sg::experimental::AudioDecoder;
using sg::experimental::AudioEngine;

std::unique_ptr<MusicPlayer> MusicPlayer::create(const std::string& path, std::string* error)
{
    if (!AudioEngine::ensureInitialized()) {
        if (error) {
            *error = "no audio output";
        }
        return nullptr;
    }
    std::unique_ptr<MusicPlayer> player(new MusicPlayer());
    player->m_path = path;
    player->m_decoder.reset(new AudioDecoder());
    if (!player->m_decoder->open(path) || player->m_decoder->channels() < 1 || player->m_decoder->channels() > 2 ||
        player->m_decoder->sampleRate() <= 0) {
        if (error) {
            *error = "cannot read " + path + " as audio";
        }
        return nullptr;
    }
    alGetError();
    alGenSources(1, &player->m_source);
    alGenBuffers(3, player->m_buffers);
    if (alGetError() != AL_NO_ERROR) {
        if (error) {
            *error = "no OpenAL source for the music";
        }
        return nullptr;
    }
    player->m_alFormat = player->m_decoder->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // A quarter second a refill, but never more than the file holds, whatever rate its header claims.
    player->m_chunkFrames = player->m_decoder->framesFor(0.25);
    player->m_totalFrames = std::max<std::int64_t>(0, player->m_decoder->frames());
    player->m_scheduler = sg::SGDirector::sharedDirector()->getScheduler();
    return player;
}

MusicPlayer::~MusicPlayer()
{
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_source != 0) {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
    }
    if (m_buffers[0] != 0) {
        alDeleteBuffers(3, m_buffers);
    }
}

bool MusicPlayer::fillBufferLocked(std::uint32_t buffer)
{
    const int channels = m_decoder->channels();
    if (!m_chunk) {
        // Made once, on the refilling thread, and only written by reads.
        m_chunk.reset(new std::int16_t[static_cast<std::size_t>(m_chunkFrames) * channels]);
    }
    std::int16_t* chunk = m_chunk.get();
    std::int64_t frames = 0;
    if (!m_endOfFile) {
        frames = m_decoder->readFrames(chunk, m_chunkFrames);
        if (frames == 0 && (m_loopsLeft != 0) && m_nextFrame > 0) {
            // Loop: rewind once; an empty read right after the rewind ends the music.
            if (m_loopsLeft > 0) {
                --m_loopsLeft;
            }
            m_decoder->seek(0);
            m_nextFrame = 0;
            frames = m_decoder->readFrames(chunk, m_chunkFrames);
        }
    }
    if (frames == 0) {
        m_endOfFile = true;
        return false;
    }
    m_nextFrame += frames;
    alBufferData(buffer, m_alFormat, chunk, static_cast<ALsizei>(frames * channels * 2),
                 m_decoder->sampleRate());
    alSourceQueueBuffers(m_source, 1, &buffer);
    m_queuedFrames[m_queuedCount++] = frames;
    return true;
}

void MusicPlayer::resetQueueLocked(std::int64_t frame)
{
    // Back to the initial state, not merely stopped: buffers queued on a stopped source count as
    // played at once, so the thread would take them back unheard and never start the source.
    alSourceRewind(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    // The thread seeks and fills the buffers: the caller (the main thread) never decodes.
    m_seekFrame = frame;
    m_nextFrame = frame;
    m_queueStartFrame = frame;
    m_queuedCount = 0;
    m_endOfFile = false;
    m_loopsLeft = m_loops;
    m_freeBuffers.assign(m_buffers, m_buffers + 3);
    m_prepared = true;
    m_wake.notify_all();
}

bool MusicPlayer::prepareToPlay()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_prepared) {
        resetQueueLocked(0);
    }
    if (!m_thread.joinable()) {
        m_thread = std::thread(&MusicPlayer::threadFunc, this);
    }
    return true;
}

bool MusicPlayer::play()
{
    prepareToPlay();
    std::lock_guard<std::mutex> hold(m_mutex);
    alSourcef(m_source, AL_GAIN, m_volume);
    // The thread starts (or resumes) the source once its buffers hold frames.
    m_playing = true;
    m_wake.notify_all();
    return true;
}

void MusicPlayer::pause()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    alSourcePause(m_source);
    m_playing = false;
}

void MusicPlayer::stop()
{
    pause();
}

double MusicPlayer::duration() const
{
    return static_cast<double>(m_totalFrames) / m_decoder->sampleRate();
}

double MusicPlayer::currentTime() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    ALint offset = 0;
    alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    return static_cast<double>(m_queueStartFrame + offset) / m_decoder->sampleRate();
}

void MusicPlayer::setCurrentTime(double seconds)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    std::int64_t frame = static_cast<std::int64_t>(seconds * m_decoder->sampleRate());
    frame = std::max<std::int64_t>(0, std::min(frame, m_totalFrames));
    // A playing player goes on once the thread has refilled from there.
    resetQueueLocked(frame);
}

void MusicPlayer::setVolume(float volume)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_volume = volume;
    alSourcef(m_source, AL_GAIN, volume);
}

void MusicPlayer::setNumberOfLoops(long loops)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_loops = loops;
    m_loopsLeft = loops;
    if (loops != 0 && m_nextFrame > 0) {
        // The end may already have been met while preparing: go on from the start.
        m_endOfFile = false;
    }
}

void MusicPlayer::fillFreeBuffersLocked()
{
    while (!m_freeBuffers.empty() && fillBufferLocked(m_freeBuffers.front())) {
        m_freeBuffers.erase(m_freeBuffers.begin());
    }
}

bool MusicPlayer::refillLocked()
{
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        m_queueStartFrame += m_queuedFrames[0];
        if (m_queueStartFrame >= m_totalFrames && m_totalFrames > 0) {
            m_queueStartFrame %= m_totalFrames;
        }
        m_queuedFrames[0] = m_queuedFrames[1];
        m_queuedFrames[1] = m_queuedFrames[2];
        m_queuedFrames[2] = 0;
        --m_queuedCount;
        m_freeBuffers.push_back(buffer);
    }
    fillFreeBuffersLocked();
    return !m_endOfFile;
}

void MusicPlayer::threadFunc()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    while (!m_quit) {
        if (m_seekFrame >= 0) {
            m_decoder->seek(m_seekFrame);
            m_seekFrame = -1;
        }
        if (m_playing) {
            refillLocked();
            ALint state = 0;
            alGetSourcei(m_source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING) {
                ALint queued = 0;
                alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
                ALint processed = 0;
                alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
                if (m_endOfFile && queued == processed) {
                    // Played out: back to the start, tell the main thread.
                    m_playing = false;
                    resetQueueLocked(0);
                    if (m_scheduler) {
                        std::weak_ptr<int> alive = m_alive;
                        m_scheduler->postToMainThread([this, alive] {
                            if (alive.lock()) {
                                finishedOnMainThread();
                            }
                        });
                    }
                } else if (queued > processed) {
                    // A start or a resume, or the thread fell behind and the source ran dry before the end.
                    alSourcePlay(m_source);
                }
            }
        } else {
            // Prepared or paused: the free buffers are filled ahead of the next play.
            fillFreeBuffersLocked();
        }
        m_wake.wait_for(hold, std::chrono::milliseconds(50));
    }
}

void MusicPlayer::finishedOnMainThread()
{
    if (m_finishHandler) {
        m_finishHandler(true);
    }
}
