/*
 * Plays sounds through OpenAL with a fixed set of sources, one decoded cache per path and one
 * player per audio id. A start lends a free source to a new player and hangs the playing on the
 * path's cache, which calls back once decoded, often on a worker. The per-frame update then finds
 * players that ended, failed or were stopped, and retires them. Only the main thread changes
 * m_players, and it does so under m_playersMutex while workers may be looking ids up; its own
 * reads need no lock. The update is scheduled only while there are players.
 */
#include "audio/engine/AudioEngineImpl.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdio>
#include <new>
#include <vector>

#include "audio/decoding/AudioDecoder.h"
#include "audio/engine/AudioCache.h"
#include "audio/engine/AudioEngine.h"
#include "audio/engine/AudioOutputDevice.h"
#include "audio/engine/AudioPlayer.h"
#include "audio/session/AudioEngineSessionHandler.h"
#include "audio/session/AudioSession.h"
#include "engine/director/SGDirector.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/scheduling/SGScheduler.h"
#include "engine/base/SGLog.h"

namespace sg {
namespace experimental {

namespace {
// Shared by the whole process, so only one AudioEngineImpl can be in use at a time; null while not
// made.
ALCdevice* s_device = nullptr;
ALCcontext* s_ALContext = nullptr;
} // namespace

ALCcontext* AudioEngineImpl::context()
{
    return s_ALContext;
}

ALCdevice* AudioEngineImpl::device()
{
    return s_device;
}

// The factory is copied into each cache as it is made, so replacing it affects only paths not yet
// cached.
AudioEngineImpl::AudioEngineImpl() : decoderFactory([] { return std::make_unique<AudioDecoder>(); }) {}

void AudioEngineImpl::unscheduleUpdate()
{
    if (m_scheduler && !m_updateUnscheduled) {
        m_updateUnscheduled = true;
        m_scheduler->unscheduleUpdateForTarget(this);
    }
}

// The order matters. Players go before the sources they use, and sources before the caches,
// because OpenAL refuses to delete a buffer still attached to a source. Caches delete their
// buffers in their destructors and need the context current for it, so they are cleared before it
// is let go; the device closes last, since it cannot close while it has a context. After a failed
// init only the parts that were made are undone.
AudioEngineImpl::~AudioEngineImpl()
{
    for (auto& entry : m_players) {
        delete entry.second;
    }
    m_players.clear();
    if (s_ALContext) {
        if (m_sourcesMade) {
            alDeleteSources(kSourceCount, m_sources);
        }
        m_caches.clear();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s_ALContext);
        s_ALContext = nullptr;
    }
    m_caches.clear();
    if (s_device) {
        alcCloseDevice(s_device);
        s_device = nullptr;
    }
    m_sessionHandler.reset();
}

// On failure, whatever was made so far is left for the destructor, which the caller brings about
// with release. A refused session category is only logged and does not stop the engine.
bool AudioEngineImpl::init()
{
    m_sessionHandler.reset(new AudioEngineSessionHandler());
    std::string error;
    if (!AudioSession::shared().setCategory(kAmbientCategory, &error)) {
        AudioSession::log("Error setting category: " + error);
    }
    s_device = AudioOutputDevice::open();
    if (!s_device) {
        SGLog::print("openAL device creation Error ");
        return false;
    }
    s_ALContext = alcCreateContext(s_device, AudioOutputDevice::contextAttributes());
    if (!s_ALContext) {
        SGLog::print("openAL device creation Error ");
        return false;
    }
    alcMakeContextCurrent(s_ALContext);
    // Drops any older error, so the one read below can only come from alGenSources.
    alGetError();
    alGenSources(kSourceCount, m_sources);
    const ALenum alError = alGetError();
    if (alError != AL_NO_ERROR) {
        SGLog::print("%s:generating sources fail! error = %x", "bool sg::experimental::AudioEngineImpl::init()",
                     static_cast<unsigned>(alError));
        return false;
    }
    m_sourcesMade = true;
    for (std::uint32_t source : m_sources) {
        m_sourceOwner[source] = -1;
    }
    ALuint probe = 0;
    alGenBuffers(1, &probe);
    alDeleteBuffers(1, &probe);
    m_scheduler = SGDirector::sharedDirector()->getScheduler();
    return true;
}

int AudioEngineImpl::sourcesInUse() const
{
    int count = 0;
    for (const auto& entry : m_sourceOwner) {
        count += entry.second != -1 ? 1 : 0;
    }
    return count;
}

std::uint32_t AudioEngineImpl::sourceOf(int audioId) const
{
    const auto it = m_players.find(audioId);
    return it == m_players.end() ? 0 : it->second->source();
}

AudioPlayer* AudioEngineImpl::playerOf(int audioId) const
{
    const auto it = m_players.find(audioId);
    return it == m_players.end() ? nullptr : it->second;
}

// Frees the source only if this id still holds it. When id 5 was stopped and its source already
// lent to id 6, a late retire of 5 leaves the source with 6.
void AudioEngineImpl::releaseSource(std::uint32_t source, int audioId)
{
    const auto it = m_sourceOwner.find(source);
    if (it != m_sourceOwner.end() && it->second == audioId) {
        it->second = -1;
    }
}

int AudioEngineImpl::play2d(const std::string& path, bool loop, float volume)
{
    if (!s_device) {
        return -1;
    }
    std::uint32_t source = 0;
    bool found = false;
    for (std::uint32_t candidate : m_sources) {
        if (m_sourceOwner[candidate] == -1) {
            source = candidate;
            found = true;
            break;
        }
    }
    if (!found) {
        return -1;
    }
    AudioCache* cache = prepareCache(path, nullptr);
    AudioPlayer* player = new (std::nothrow) AudioPlayer(source, loop, volume, cache);
    if (!player) {
        return -1;
    }
    const int audioId = m_nextAudioId;
    {
        // The lock ends before addPlayCallback below: with a ready cache the callback runs at once
        // on this thread and takes the same mutex, which is not recursive.
        std::lock_guard<std::mutex> hold(m_playersMutex);
        m_players[audioId] = player;
    }
    m_sourceOwner[source] = audioId;
    // The player must be in m_players by now, since the callback may run before this call returns.
    // It captures the id and not the player, so a sound retired before its file is decoded is
    // simply not found.
    cache->addPlayCallback([this, cache, audioId] { play2dOnWorker(cache, audioId); });
    if (m_updateUnscheduled && m_scheduler) {
        m_updateUnscheduled = false;
        m_scheduler->scheduleUpdateForTarget(this, 0, false);
    }
    ++m_nextAudioId;
    return audioId;
}

AudioCache* AudioEngineImpl::prepareCache(const std::string& path, std::function<void(bool)> loadCallback)
{
    auto it = m_caches.find(path);
    AudioCache* cache;
    // A cache whose decode failed is found here too and is not decoded again; update retires the
    // players started on it. The key is the path as given, so two spellings of one file get two
    // caches.
    if (it != m_caches.end()) {
        cache = it->second.get();
    } else {
        cache = new AudioCache();
        m_caches.emplace(path, std::unique_ptr<AudioCache>(cache));
        cache->fullPath = SGFileUtils::sharedFileUtils()->fullPathForFilename(path.c_str());
        cache->scheduler = m_scheduler;
        cache->decoderFactory = decoderFactory;
        // Queued last, because the worker reads the fields set above without a lock.
        AudioEngine::addTask([cache] { cache->readDataTask(); });
    }
    if (loadCallback) {
        cache->addLoadCallback(std::move(loadCallback));
    }
    return cache;
}

void AudioEngineImpl::play2dOnWorker(AudioCache* cache, int audioId)
{
    if (!cache->isReady()) {
        return;
    }
    // Held while the player starts, so retire cannot take it out of the map and delete it halfway
    // through.
    std::lock_guard<std::mutex> hold(m_playersMutex);
    const auto it = m_players.find(audioId);
    if (it != m_players.end() && it->second->play2d(cache) && m_scheduler) {
        // Posted because AudioEngine's tables have no lock and belong to the main thread.
        m_scheduler->postToMainThread([audioId] { AudioEngine::markPlaying(audioId); });
    }
}

void AudioEngineImpl::stop(int audioId)
{
    const auto it = m_players.find(audioId);
    if (it != m_players.end()) {
        AudioPlayer* player = it->second;
        player->destroy();
        releaseSource(player->source(), audioId);
    }
    // Retires the player now if it can go, instead of at the next frame. Other sounds that have
    // run out are retired as well, so their finish callbacks may run inside this call.
    update(0.0f);
}

void AudioEngineImpl::stopAll()
{
    // Players stay in the map until the next update retires them.
    for (auto& entry : m_players) {
        entry.second->destroy();
    }
    for (auto& entry : m_sourceOwner) {
        entry.second = -1;
    }
}

// False when the id has no player or OpenAL reports an error, which is logged.
bool AudioEngineImpl::pause(int audioId)
{
    const auto it = m_players.find(audioId);
    if (it == m_players.end()) {
        return false;
    }
    const int error = it->second->pause();
    if (error != AL_NO_ERROR) {
        SGLog::print("%s: audio id = %d, error = %x", "bool sg::experimental::AudioEngineImpl::pause(int)", audioId,
                     static_cast<unsigned>(error));
        return false;
    }
    return true;
}

bool AudioEngineImpl::resume(int audioId)
{
    const auto it = m_players.find(audioId);
    if (it == m_players.end()) {
        return false;
    }
    const int error = it->second->resume();
    if (error != AL_NO_ERROR) {
        SGLog::print("%s: audio id = %d, error = %x", "bool sg::experimental::AudioEngineImpl::resume(int)", audioId,
                     static_cast<unsigned>(error));
        return false;
    }
    return true;
}

void AudioEngineImpl::setVolume(int audioId, float volume)
{
    const auto it = m_players.find(audioId);
    if (it == m_players.end()) {
        return;
    }
    const int error = it->second->setVolume(volume);
    if (error != AL_NO_ERROR) {
        SGLog::print("%s: audio id = %d, error = %x", "void sg::experimental::AudioEngineImpl::setVolume(int, float)",
                     audioId, static_cast<unsigned>(error));
    }
}

void AudioEngineImpl::setLoop(int audioId, bool loop)
{
    const auto it = m_players.find(audioId);
    if (it == m_players.end()) {
        return;
    }
    const int error = it->second->setLoop(loop);
    if (error != AL_NO_ERROR) {
        SGLog::print("%s: audio id = %d, error = %x", "void sg::experimental::AudioEngineImpl::setLoop(int, bool)",
                     audioId, static_cast<unsigned>(error));
    }
}

void AudioEngineImpl::setFinishCallback(int audioId, std::function<void(int, const std::string&)> callback)
{
    const auto it = m_players.find(audioId);
    if (it != m_players.end()) {
        it->second->finishCallback = std::move(callback);
    }
}

void AudioEngineImpl::retire(int audioId, bool finished)
{
    AudioPlayer* player;
    {
        std::lock_guard<std::mutex> hold(m_playersMutex);
        const auto it = m_players.find(audioId);
        if (it == m_players.end()) {
            return;
        }
        player = it->second;
        m_players.erase(it);
    }
    const std::uint32_t source = player->source();
    // Moved out because the player is deleted before the callback runs. A sound that did not end
    // by itself loses its callback here.
    AudioPlayer::FinishCallback callback = finished ? std::move(player->finishCallback) : nullptr;
    // The player goes before its source is lent again, so deleting it can never cut another sound.
    delete player;
    releaseSource(source, audioId);
    if (callback) {
        // The id's record is removed only after the callback, as the path comes from it; until
        // then the id still counts against the instance and profile limits, though its source is
        // free again.
        callback(audioId, AudioEngine::filePathOf(audioId));
    }
    AudioEngine::remove(audioId);
}

void AudioEngineImpl::update(float /*dt*/)
{
    // Callbacks may start, stop or finish other sounds; each id is looked up afresh.
    std::vector<int> ids;
    ids.reserve(m_players.size());
    for (const auto& entry : m_players) {
        ids.push_back(entry.first);
    }
    for (int audioId : ids) {
        const auto it = m_players.find(audioId);
        if (it == m_players.end()) {
            continue;
        }
        AudioPlayer* player = it->second;
        // Read before the source state: a start on a worker sets it only after the source plays, and
        // a stream thread ends only after its last touch of the source.
        const bool started = player->isStarted();
        // A streaming sound has ended once its source stopped after its thread was done (the end of the
        // file without loop); a source that merely ran dry is started again by the thread.
        const bool streamDone = !player->isStreaming() || player->streamThreadEnded();
        // Stays 0 if the query fails, which is not AL_STOPPED, so the sound is not taken for
        // finished.
        ALint state = 0;
        alGetSourcei(player->source(), AL_SOURCE_STATE, &state);
        if (!started && !player->isRemovalMarked() && player->pendingCache() &&
            player->pendingCache()->decodeFailed()) {
            // Undecodable: no start will ever come.
            player->markForRemoval();
        }
        if (player->isRemovalMarked()) {
            // Looked at again next frame instead of blocking the main thread until the stream
            // thread ends.
            if (player->isStreaming() && !player->streamThreadEnded()) {
                continue;
            }
            retire(audioId, false);
        } else if (started && streamDone && state == AL_STOPPED) {
            // The started check matters here: a source lent again may still read AL_STOPPED from
            // its earlier sound.
            retire(audioId, true);
        }
    }
    // play2d schedules the update again with the next sound; the flag keeps a nested update from
    // unscheduling twice.
    if (m_players.empty() && !m_updateUnscheduled && m_scheduler) {
        m_updateUnscheduled = true;
        m_scheduler->unscheduleUpdateForTarget(this);
    }
}

} // namespace experimental
} // namespace sg
