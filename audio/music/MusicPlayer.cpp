#include "audio/music/MusicPlayer.h"

#include <AL/al.h>

#include <algorithm>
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
    std::unique_ptr<AudioDecoder> decoder(new AudioDecoder());
    if (!decoder->open(path)) {
        if (error) {
            *error = "cannot read " + path + " as audio";
        }
        return nullptr;
    }
    return create(std::move(decoder), path, error);
}

std::unique_ptr<MusicPlayer> MusicPlayer::create(std::unique_ptr<AudioDecoder> decoder, const std::string& path,
                                                 std::string* error)
{
    if (!AudioEngine::ensureInitialized()) {
        if (error) {
            *error = "no audio output";
        }
        return nullptr;
    }
    if (!decoder || !decoder->isOpen() || decoder->channels() < 1 || decoder->channels() > 2 ||
        decoder->sampleRate() <= 0) {
        if (error) {
            *error = "cannot read " + path + " as audio";
        }
        return nullptr;
    }
    std::unique_ptr<MusicPlayer> player(new MusicPlayer());
    player->m_path = path;
    player->m_decoder = std::move(decoder);
    alGetError();
    alGenSources(1, &player->m_source);
    alGenBuffers(3, player->m_buffers);
    if (alGetError() != AL_NO_ERROR) {
        if (error) {
            *error = "no OpenAL source for the music";
        }
        return nullptr;
    }
    player->m_channels = player->m_decoder->channels();
    player->m_sampleRate = player->m_decoder->sampleRate();
    player->m_alFormat = player->m_channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // A quarter second a buffer: the decoder refuses rates above the fastest device's, so this stays
    // small whatever the header claims.
    player->m_chunkFrames = std::max<std::int64_t>(1, player->m_sampleRate / 4);
    player->m_totalFrames = std::max<std::int64_t>(0, player->m_decoder->frames());
    player->m_fromMemory = player->m_totalFrames > 0 && player->m_totalFrames <= player->m_chunkFrames;
    player->m_scheduler = sg::SGDirector::sharedDirector()->getScheduler();
    return player;
}

MusicPlayer::~MusicPlayer()
{
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_quit = true;
        wakeLocked();
    }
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

void MusicPlayer::decodeWholeFileOnce()
{
    if (m_passDecoded) {
        return;
    }
    // The whole file, as far as it reads, in at most one buffer (a header's length may be off), then
    // as many passes of it as fit in a buffer: whole passes are copied at once.
    m_passDecoded = true;
    m_tile.resize(static_cast<std::size_t>(m_chunkFrames) * m_channels);
    m_decoder->seek(0);
    while (m_passFrames < m_chunkFrames) {
        const std::int64_t got =
            m_decoder->readFrames(m_tile.data() + m_passFrames * m_channels, m_chunkFrames - m_passFrames);
        if (got <= 0) {
            break;
        }
        m_passFrames += got;
    }
    m_tilePasses = m_passFrames > 0 ? m_chunkFrames / m_passFrames : 0;
    const std::size_t pass = static_cast<std::size_t>(m_passFrames) * m_channels;
    for (std::int64_t copy = 1; copy < m_tilePasses; ++copy) {
        std::copy_n(m_tile.data(), pass, m_tile.data() + copy * pass);
    }
    m_tile.resize(static_cast<std::size_t>(m_tilePasses) * pass);
    m_tile.shrink_to_fit();
}

std::int64_t MusicPlayer::fillFromMemory(std::uint64_t generation)
{
    decodeWholeFileOnce();
    std::int64_t frames = 0;
    while (frames < m_chunkFrames && !m_endOfFile) {
        if (frames > 0 && (m_quit || m_generation.load() != generation)) {
            return frames; // ending, or reset: the chunk is dropped
        }
        std::int16_t* out = m_chunk.get() + frames * m_channels;
        if (m_nextFrame < m_passFrames) {
            // The rest of the pass under way.
            const std::int64_t count = std::min(m_passFrames - m_nextFrame, m_chunkFrames - frames);
            std::copy_n(m_tile.data() + m_nextFrame * m_channels, count * m_channels, out);
            frames += count;
            m_nextFrame += count;
        } else if (m_loopsLeft != 0 && m_passFrames > 0) {
            // At a pass's end with loops left: as many whole passes as fit and are left, else the start
            // of the next one.
            std::int64_t passes = std::min((m_chunkFrames - frames) / m_passFrames, m_tilePasses);
            if (m_loopsLeft > 0) {
                passes = std::min<std::int64_t>(passes, m_loopsLeft);
            }
            if (passes > 0) {
                std::copy_n(m_tile.data(), passes * m_passFrames * m_channels, out);
                frames += passes * m_passFrames;
                m_loopsLeft = m_loopsLeft > 0 ? m_loopsLeft - passes : m_loopsLeft;
            } else {
                m_loopsLeft = m_loopsLeft > 0 ? m_loopsLeft - 1 : m_loopsLeft;
                m_nextFrame = 0;
            }
        } else {
            m_endOfFile = true;
        }
    }
    return frames;
}

std::int64_t MusicPlayer::decodeChunk(std::uint64_t generation)
{
    if (!m_chunk) {
        m_chunk.reset(new std::int16_t[static_cast<std::size_t>(m_chunkFrames) * m_channels]);
    }
    if (m_fromMemory) {
        m_pendingSeek = -1; // memory is read at m_nextFrame
        return fillFromMemory(generation);
    }
    std::int64_t frames = 0;
    for (bool first = true; frames < m_chunkFrames && !m_endOfFile; first = false) {
        if (!first && (m_quit || m_generation.load() != generation)) {
            // Before another read (the rest of a pass, or the next one): the player is ending, or its
            // queue was reset and drops this chunk.
            return frames;
        }
        if (m_pendingSeek >= 0) {
            m_decoder->seek(m_pendingSeek);
            m_pendingSeek = -1;
        }
        const std::int64_t got = m_decoder->readFrames(m_chunk.get() + frames * m_channels, m_chunkFrames - frames);
        if (got > 0) {
            frames += got;
            m_nextFrame += got;
        } else if (m_loopsLeft != 0 && m_nextFrame > 0) {
            // Loop: the file is read again until the buffer is full; an empty read right after the
            // rewind ends the music.
            if (m_loopsLeft > 0) {
                --m_loopsLeft;
            }
            m_pendingSeek = 0;
            m_nextFrame = 0;
        } else {
            m_endOfFile = true;
        }
    }
    return frames;
}

void MusicPlayer::takeRequestsLocked()
{
    if (m_seekFrame >= 0) {
        m_pendingSeek = m_seekFrame;
        m_nextFrame = m_seekFrame;
        m_seekFrame = -1;
        m_endOfFile = false;
        m_loopsLeft = m_loops;
    }
    if (m_loopsChanged) {
        m_loopsChanged = false;
        m_loopsLeft = m_loops;
        if (m_loops != 0 && m_nextFrame > 0) {
            // The end may already have been met while preparing: go on from the start.
            m_endOfFile = false;
        }
    }
}

void MusicPlayer::reclaimPlayedLocked(int state)
{
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && m_queuedCount > 0) {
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
    if (state == AL_STOPPED) {
        // Ran dry (or played out): every buffer was played and is back. A stopped source counts any
        // buffer queued on it as played, so it goes back to its initial state before the next ones.
        alSourceRewind(m_source);
    }
}

void MusicPlayer::queueChunkLocked(std::int64_t frames)
{
    // The source may have run dry while the chunk was decoded: its played buffers come back first.
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    reclaimPlayedLocked(state);
    const ALuint buffer = m_freeBuffers.front();
    m_freeBuffers.erase(m_freeBuffers.begin());
    alBufferData(buffer, m_alFormat, m_chunk.get(), static_cast<ALsizei>(frames * m_channels * 2), m_sampleRate);
    alSourceQueueBuffers(m_source, 1, &buffer);
    m_queuedFrames[m_queuedCount++] = frames;
}

bool MusicPlayer::startSourceLocked()
{
    if (!m_playing || m_queuedCount == 0) {
        return true;
    }
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
        // Ran dry since the thread looked: a play would replay the queue from its front, so the
        // next pass takes the buffers back first (a chunk queued just after the stop counts as played).
        return false;
    }
    if (state == AL_INITIAL || state == AL_PAUSED) {
        alSourcePlay(m_source);
    }
    return true;
}

bool MusicPlayer::playedOutLocked(int state) const
{
    return m_endOfFile && m_queuedCount == 0 && (state == AL_STOPPED || state == AL_INITIAL);
}

void MusicPlayer::resetQueueLocked(std::int64_t frame)
{
    // Back to the initial state, not merely stopped: buffers queued on a stopped source count as
    // played at once, so the thread would take them back unheard and never start the source.
    alSourceRewind(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    // The thread seeks and fills the buffers: the caller (the main thread) never decodes. It takes
    // the new position before its next decode and drops a chunk it decoded before this.
    m_seekFrame = frame;
    ++m_generation;
    m_queueStartFrame = frame;
    m_queuedCount = 0;
    m_freeBuffers.assign(m_buffers, m_buffers + 3);
    m_prepared = true;
    wakeLocked();
}

void MusicPlayer::wakeLocked()
{
    m_wakePending = true;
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
    wakeLocked();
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
    return static_cast<double>(m_totalFrames) / m_sampleRate;
}

double MusicPlayer::currentTime() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    ALint offset = 0;
    alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    std::int64_t frame = m_queueStartFrame + offset;
    if (m_totalFrames > 0 && frame > m_totalFrames) {
        frame %= m_totalFrames; // a buffer of a short loop holds several passes
    }
    return static_cast<double>(frame) / m_sampleRate;
}

void MusicPlayer::setCurrentTime(double seconds)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    std::int64_t frame = static_cast<std::int64_t>(seconds * m_sampleRate);
    frame = std::max<std::int64_t>(0, std::min(frame, m_totalFrames));
    // A playing player goes on once the thread has refilled from there.
    resetQueueLocked(frame);
}

sg::experimental::StreamThreadWaits MusicPlayer::threadWaits() const
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_waits;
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
    if (loops == m_loops) {
        return; // the passes left stay as they are
    }
    m_loops = loops;
    m_loopsChanged = true;
    wakeLocked();
}

void MusicPlayer::threadFunc()
{
    std::unique_lock<std::mutex> hold(m_mutex);
    while (!m_quit) {
        m_wakePending = false;
        takeRequestsLocked();
        ALint state = 0;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        reclaimPlayedLocked(state);
        if (m_playing && playedOutLocked(state)) {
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
            continue;
        }
        // Only buffers the source has played (or never had) are filled: prepared or paused, the
        // free ones are filled ahead of the next play; nothing is decoded that nothing will play.
        bool reset = false;
        while (!m_freeBuffers.empty() && !m_endOfFile && !m_quit) {
            const std::uint64_t generation = m_generation.load();
            hold.unlock();
            const std::int64_t frames = decodeChunk(generation);
            hold.lock();
            if (m_quit) {
                break;
            }
            if (generation != m_generation.load()) {
                reset = true; // moved or rewound meanwhile: the chunk is from the old position
                break;
            }
            if (frames > 0) {
                queueChunkLocked(frames);
            }
        }
        if (m_quit || reset || !startSourceLocked()) {
            continue;
        }
        // Every 50 ms the played buffers are taken back; a request (or the end) wakes it at once,
        // also one that came while it decoded.
        m_waits.wait(m_wake, hold, std::chrono::milliseconds(50), [this] { return m_quit || m_wakePending; });
    }
}

void MusicPlayer::finishedOnMainThread()
{
    if (m_finishHandler) {
        m_finishHandler(true);
    }
}
