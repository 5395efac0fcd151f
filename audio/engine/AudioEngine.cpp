/*
 * Keeps the main-thread record of live sounds by audio id and leaves the playing itself to one
 * AudioEngineImpl. A start passes the file, instance and profile checks, gets its id from the
 * implementation and is then entered in tables tied together by pointers: an id's record points at
 * its path's key and at its profile's state. Later operations look the id up first and do nothing
 * when it is gone. Records leave one by one through remove, which the implementation also calls
 * when it retires a player, or all at once in stopAll and end.
 */
#include "audio/engine/AudioEngine.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "audio/engine/AudioEngineImpl.h"
#include "audio/engine/AudioEngineThreadPool.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/scheduling/SGTimeOfDay.h"

namespace sg {
namespace experimental {

namespace {

// Start limits shared by the ids played under one profile name. lastStartTime is in seconds, and 0
// means no start yet, so the first one never waits.
struct AudioLimitState {
    AudioLimitProfile profile;
    std::vector<int> liveIds;
    double lastStartTime = 0.0;
};

// filePath points at a key of s_idsByPath and limitState at a value of s_limitStates. An
// unordered_map keeps its elements in place when it grows, so both pointers hold until the element
// itself is erased; a container that moves its elements would leave them dangling.
struct AudioIdInfo {
    const std::string* filePath = nullptr;
    AudioLimitState* limitState = nullptr;
    float volume = 1.0f;
    bool loop = false;
    int state = AudioEngine::kStateStarting;
    // markPlaying came: the player has started (sounding, or standing paused at its start).
    bool started = false;
    // Paused by pauseAll and left alone by its owner since: the next resumeAll resumes it. Read only
    // while paused, and every pause sets it.
    bool heldByPauseAll = false;
};

AudioEngineImpl* s_impl = nullptr;
AudioEngineThreadPool* s_pool = nullptr;
bool s_exitHookInstalled = false;
std::unordered_map<std::string, std::vector<int>> s_idsByPath;
std::unordered_map<int, AudioIdInfo> s_infoById;
std::unordered_map<std::string, AudioLimitState> s_limitStates;

// The engine clock: fixed steps in headless runs, so that limits behave the same every run.
double wallClock()
{
    sg::SGTimeValue now = {};
    sg::getTimeOfDay(&now);
    return static_cast<double>(now.seconds) + static_cast<double>(now.microseconds) / 1000000.0;
}

AudioIdInfo* infoOf(int audioId)
{
    const auto it = s_infoById.find(audioId);
    return it == s_infoById.end() ? nullptr : &it->second;
}

float clampVolume(float volume)
{
    if (volume < 0.0f) {
        return 0.0f;
    }
    if (volume <= 1.0f) {
        return volume;
    }
    return 1.0f; // above 1, and NaN
}

void eraseId(std::vector<int>& ids, int audioId)
{
    ids.erase(std::remove(ids.begin(), ids.end(), audioId), ids.end());
}

} // namespace

bool AudioEngine::ensureInitialized()
{
    if (!s_impl) {
        AudioEngineImpl* impl = new (std::nothrow) AudioEngineImpl();
        if (!impl) {
            return false;
        }
        // Set before init runs and taken back if it fails, so the next call tries afresh.
        s_impl = impl;
        if (!impl->init()) {
            s_impl = nullptr;
            impl->release();
            return false;
        }
        if (!s_exitHookInstalled) {
            s_exitHookInstalled = true;
            // Registered once even if the engine is ended and started again, since end leaves
            // s_exitHookInstalled set.
            std::atexit([] { AudioEngine::end(); });
        }
    }
    if (!s_pool) {
        s_pool = new (std::nothrow) AudioEngineThreadPool(4);
    }
    return true;
}

AudioEngineImpl* AudioEngine::impl()
{
    return s_impl;
}

void AudioEngine::end()
{
    // Workers first: a finishing decode may still start players of the implementation.
    delete s_pool;
    s_pool = nullptr;
    if (s_impl) {
        AudioEngineImpl* impl = s_impl;
        // Cleared before the release, so impl() already answers null while the implementation is
        // torn down.
        s_impl = nullptr;
        impl->unscheduleUpdate();
        impl->release();
    }
    s_idsByPath.clear();
    s_infoById.clear();
    s_limitStates.clear();
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioLimitProfile* profile)
{
    if (!ensureInitialized()) {
        return -1;
    }
    if (!SGFileUtils::sharedFileUtils()->isFileExist(filePath)) {
        return -1;
    }
    AudioLimitState* limitState = nullptr;
    if (profile) {
        // The entry is made on first use and takes the newest settings at each call, even one
        // refused further down; its live ids and last start time carry over.
        limitState = &s_limitStates[profile->name];
        limitState->profile = *profile;
    }
    if (static_cast<int>(s_infoById.size()) >= kInstanceLimit) {
        return -1;
    }
    if (limitState) {
        const std::uint32_t limit = limitState->profile.liveIdLimit;
        // A limit of 0 means no limit. Ids give their place back in remove and stopAll.
        if (limit != 0 && limitState->liveIds.size() >= limit) {
            return -1;
        }
        if (limitState->profile.minimumDelay > 0.0001) {
            const double now = wallClock();
            // With a minimumDelay of 0.5 and a last start at 10.0, a start at 10.5 is still
            // refused: the gap must be larger than the delay.
            if (limitState->lastStartTime > 0.0001 && now - limitState->lastStartTime <= limitState->profile.minimumDelay) {
                return -1;
            }
        }
    }
    volume = clampVolume(volume);
    const int audioId = s_impl->play2d(filePath, loop, volume);
    if (audioId == -1) {
        return -1;
    }
    // emplace leaves an existing entry as it is, so the ids of one path share one key, whose
    // address each record keeps.
    auto pathEntry = s_idsByPath.emplace(filePath, std::vector<int>()).first;
    pathEntry->second.push_back(audioId);
    AudioIdInfo& info = s_infoById[audioId];
    info.filePath = &pathEntry->first;
    info.volume = volume;
    info.loop = loop;
    info.state = kStateStarting;
    if (limitState) {
        // Only a start that succeeded moves the time, so refused tries do not lengthen the wait.
        limitState->lastStartTime = wallClock();
        limitState->liveIds.push_back(audioId);
    }
    info.limitState = limitState;
    return audioId;
}

void AudioEngine::stop(int audioId)
{
    if (!infoOf(audioId) || !s_impl) {
        return;
    }
    s_impl->stop(audioId);
    // The update inside s_impl->stop may already have retired the id; remove then finds no record
    // and returns. If the player has to wait for its stream thread, the id is forgotten here and
    // the player retired later.
    remove(audioId);
}

void AudioEngine::remove(int audioId)
{
    AudioIdInfo* info = infoOf(audioId);
    if (!info) {
        return;
    }
    if (info->limitState) {
        eraseId(info->limitState->liveIds, audioId);
    }
    const auto pathEntry = s_idsByPath.find(*info->filePath);
    if (pathEntry != s_idsByPath.end()) {
        eraseId(pathEntry->second, audioId);
    }
    s_infoById.erase(audioId);
}

void AudioEngine::stopAll()
{
    if (!s_impl) {
        return;
    }
    s_impl->stopAll();
    // Profile states stay, last start times included, so a minimum delay still counts after
    // stopAll; only their live ids go.
    for (auto& entry : s_infoById) {
        if (entry.second.limitState) {
            eraseId(entry.second.limitState->liveIds, entry.first);
        }
    }
    s_idsByPath.clear();
    s_infoById.clear();
}

void AudioEngine::pause(int audioId)
{
    AudioIdInfo* info = infoOf(audioId);
    if (!info) {
        return;
    }
    if (info->state != kStatePaused) {
        // One still starting (its file decoding, or its start not yet marked) starts paused.
        s_impl->pause(audioId);
        info->state = kStatePaused;
    }
    // Its owner's pause now keeps it paused past resumeAll.
    info->heldByPauseAll = false;
}

void AudioEngine::resume(int audioId)
{
    AudioIdInfo* info = infoOf(audioId);
    if (info && info->state == kStatePaused) {
        s_impl->resume(audioId);
        // One paused before its start plays once it starts.
        info->state = info->started ? kStatePlaying : kStateStarting;
    }
}

void AudioEngine::pauseAll()
{
    // An id its owner paused earlier is skipped and keeps heldByPauseAll false: with id 3 paused
    // by its owner and id 4 playing, resumeAll later resumes only 4.
    for (auto& entry : s_infoById) {
        if (entry.second.state != kStatePaused) {
            s_impl->pause(entry.first);
            entry.second.state = kStatePaused;
            entry.second.heldByPauseAll = true;
        }
    }
}

void AudioEngine::resumeAll()
{
    for (auto& entry : s_infoById) {
        if (entry.second.state == kStatePaused && entry.second.heldByPauseAll) {
            s_impl->resume(entry.first);
            entry.second.state = entry.second.started ? kStatePlaying : kStateStarting;
        }
    }
}

void AudioEngine::setVolume(int audioId, float volume)
{
    AudioIdInfo* info = infoOf(audioId);
    if (!info) {
        return;
    }
    volume = clampVolume(volume);
    // Compared after clamping: 1.5 for an id already at 1 sends nothing on, and NaN, which would
    // differ from everything, is gone by now.
    if (info->volume != volume) {
        s_impl->setVolume(audioId, volume);
        info->volume = volume;
    }
}

float AudioEngine::getVolume(int audioId)
{
    const AudioIdInfo* info = infoOf(audioId);
    return info ? info->volume : 0.0f;
}

void AudioEngine::setLoop(int audioId, bool loop)
{
    AudioIdInfo* info = infoOf(audioId);
    if (!info || info->loop == loop) {
        return;
    }
    s_impl->setLoop(audioId, loop);
    info->loop = loop;
}

bool AudioEngine::isLoop(int audioId)
{
    const AudioIdInfo* info = infoOf(audioId);
    return info ? info->loop : false;
}

void AudioEngine::setFinishCallback(int audioId, std::function<void(int, const std::string&)> callback)
{
    if (infoOf(audioId)) {
        s_impl->setFinishCallback(audioId, std::move(callback));
    }
}

void AudioEngine::addTask(std::function<void()> task)
{
    ensureInitialized();
    // When the engine or its pool could not be made, the task is dropped without running.
    if (s_impl && s_pool) {
        s_pool->addTask(std::move(task));
    }
}

int AudioEngine::getState(int audioId)
{
    const AudioIdInfo* info = infoOf(audioId);
    return info ? info->state : -1;
}

std::string AudioEngine::filePathOf(int audioId)
{
    const AudioIdInfo* info = infoOf(audioId);
    // A copy, so the text stays valid for a finish callback that itself calls stopAll and so
    // clears the keys.
    return info ? *info->filePath : std::string();
}

void AudioEngine::markPlaying(int audioId)
{
    AudioIdInfo* info = infoOf(audioId);
    if (!info) {
        return;
    }
    info->started = true;
    // A sound paused before its start stays paused: its player started it so.
    if (info->state == kStateStarting) {
        info->state = kStatePlaying;
    }
}

} // namespace experimental
} // namespace sg
