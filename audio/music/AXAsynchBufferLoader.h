#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "audio/music/AXBufferLoadRequest.h"

namespace sg {
class SGScheduler;
}

class AXSoundEngine;

// Loads a list of buffers into a sound engine on a thread of its own: each request in turn through the engine's buffer loading (under the engine's
// load lock), adding 1/n to the engine's progress after each; then the progress is set to 1 and
// kAXN_AsynchLoadComplete is posted on the main thread through the scheduler's main-thread queue.
// The paths are resolved by the engine before the loader is made (file lookups belong to the main
// thread). The engine owns its loaders and joins them before it goes; the destructor joins too.
class AXAsynchBufferLoader {
public:
    AXAsynchBufferLoader(AXSoundEngine* engine, std::vector<AXBufferLoadRequest> requests, sg::SGScheduler* scheduler);
    ~AXAsynchBufferLoader();
    AXAsynchBufferLoader(const AXAsynchBufferLoader&) = delete;
    AXAsynchBufferLoader& operator=(const AXAsynchBufferLoader&) = delete;

    // Starts the thread (once).
    void start();
    // Waits for the thread when it runs.
    void join();
    bool finished() const { return m_finished.load(); }
    const std::vector<AXBufferLoadRequest>& requests() const { return m_requests; }

private:
    void main();

    AXSoundEngine* m_engine;
    std::vector<AXBufferLoadRequest> m_requests;
    sg::SGScheduler* m_scheduler;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};
