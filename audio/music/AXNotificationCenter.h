#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The audio side's notifications by name, in place of the platform's notification centre: the
// audio manager posts kAXN_AudioManagerInitialised when it has been made, the sound engine and its
// sources post kAXN_BadAlContext when an OpenAL call fails while no context is current, and the
// asynchronous buffer loader posts kAXN_AsynchLoadComplete (on the main thread) when it has loaded
// its requests. The engine's own SGNotificationCenter has no post operation and is main-thread only,
// hence this one. post runs the observers of the name on the posting thread, in the order they were
// added, outside the centre's lock (so an observer may add or remove observers). Thread-safe; the one
// instance is never destroyed.
class AXNotificationCenter {
public:
    static constexpr const char* kAudioManagerInitialised = "kAXN_AudioManagerInitialised";
    static constexpr const char* kBadAlContext = "kAXN_BadAlContext";
    static constexpr const char* kAsynchLoadComplete = "kAXN_AsynchLoadComplete";

    using Observer = std::function<void()>;

    static AXNotificationCenter& shared();

    // Returns a token (never 0) for removeObserver.
    int addObserver(const std::string& name, Observer observer);
    // An unknown token is ignored.
    void removeObserver(int token);
    void post(const std::string& name);
    // Observers of the name (tests and diagnostics).
    int observerCount(const std::string& name) const;

private:
    AXNotificationCenter() = default;

    struct Entry {
        int token;
        std::string name;
        Observer observer;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    int m_nextToken = 1;
};
