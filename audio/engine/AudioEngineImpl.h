#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/base/SGObject.h"

#include <AL/alc.h>

namespace sg {

class SGScheduler;

namespace experimental {

class AudioCache;
class AudioDecoder;
class AudioPlayer;
class AudioEngineSessionHandler;

// The audio engine's implementation: 24 OpenAL sources lent to players, one decoded cache per path
// (kept for the engine's life) and the players by audio id. Driven by the scheduler's per-frame
// update while any player exists. Main thread only, except _play2d, which runs on the decoding
// worker under playersMutex. Each source records the id that holds it, so a source that passed to
// another player is never freed for the old one.
class AudioEngineImpl : public SGObject {
public:
    static constexpr int kSourceCount = 24;
    static constexpr const char* kAmbientCategory = "AVAudioSessionCategoryAmbient";

    AudioEngineImpl();
    // Deletes every player, then the caches, sources, context and device, and the session handler.
    ~AudioEngineImpl() override;

    bool init();
    int play2d(const std::string& path, bool loop, float volume);
    AudioCache* prepareCache(const std::string& path, std::function<void(bool)> loadCallback);
    void stop(int audioId);
    void stopAll();
    bool pause(int audioId);
    bool resume(int audioId);
    void setVolume(int audioId, float volume);
    void setLoop(int audioId, bool loop);
    void setFinishCallback(int audioId, std::function<void(int, const std::string&)> callback);
    void update(float dt) override;
    // Takes the per-frame update off the scheduler (before the engine lets go of the object).
    void unscheduleUpdate();

    // Audio ids that hold a player, and whether that player has started (tests and diagnostics).
    std::size_t playerCount() const { return m_players.size(); }
    bool hasPlayer(int audioId) const { return m_players.count(audioId) != 0; }
    // How many of the 24 sources are lent out.
    int sourcesInUse() const;
    // The source the id's player holds, 0 when none.
    std::uint32_t sourceOf(int audioId) const;
    // The id's player, null when none; it stays until an update retires it.
    AudioPlayer* playerOf(int audioId) const;

    // Makes the decoder of each file's first decode (unopened): a plain one unless replaced before
    // the file's first play.
    std::function<std::unique_ptr<AudioDecoder>()> decoderFactory;

    // The engine's OpenAL context and device; null until init made them.
    static ALCcontext* context();
    static ALCdevice* device();

private:
    void play2dOnWorker(AudioCache* cache, int audioId);
    void releaseSource(std::uint32_t source, int audioId);
    void retire(int audioId, bool finished);

    std::uint32_t m_sources[kSourceCount] = {};
    bool m_sourcesMade = false;
    // Source name -> audio id holding it, -1 when free.
    std::unordered_map<std::uint32_t, int> m_sourceOwner;
    std::unordered_map<std::string, std::unique_ptr<AudioCache>> m_caches;
    std::unordered_map<int, AudioPlayer*> m_players;
    std::mutex m_playersMutex;
    bool m_updateUnscheduled = true;
    int m_nextAudioId = 0;
    SGScheduler* m_scheduler = nullptr;
    std::unique_ptr<AudioEngineSessionHandler> m_sessionHandler;
};

} // namespace experimental
} // namespace sg
