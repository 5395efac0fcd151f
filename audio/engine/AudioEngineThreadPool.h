#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sg {
namespace experimental {

// The audio engine's decode workers sharing one task queue; tasks run in the order they were added,
// outside the lock. The destructor lets running tasks end, drops queued ones and joins every worker.
class AudioEngineThreadPool {
public:
    explicit AudioEngineThreadPool(int workerCount);
    ~AudioEngineThreadPool();
    AudioEngineThreadPool(const AudioEngineThreadPool&) = delete;
    AudioEngineThreadPool& operator=(const AudioEngineThreadPool&) = delete;

    void addTask(std::function<void()> task);

private:
    void threadFunc();

    std::vector<std::thread> m_workers;
    std::deque<std::function<void()>> m_tasks;
    std::mutex m_queueMutex;
    std::condition_variable m_taskCondition;
    bool m_stopping = false;
};

} // namespace experimental
} // namespace sg
