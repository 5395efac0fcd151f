/*
 * Runs queued tasks on a fixed set of threads that sleep on one condition variable until a task
 * arrives or the pool stops; queue and stop flag change only under the same mutex.
 */
#include "audio/engine/AudioEngineThreadPool.h"

namespace sg {
namespace experimental {

AudioEngineThreadPool::AudioEngineThreadPool(int workerCount)
{
    for (int i = 0; i < workerCount; ++i) {
        m_workers.emplace_back(&AudioEngineThreadPool::threadFunc, this);
    }
}

AudioEngineThreadPool::~AudioEngineThreadPool()
{
    {
        std::lock_guard<std::mutex> hold(m_queueMutex);
        // Set under the queue mutex: otherwise a worker that had just found nothing to do could
        // miss the notify, sleep on, and leave the join below waiting forever.
        m_stopping = true;
        m_tasks.clear();
    }
    m_taskCondition.notify_all();
    for (std::thread& worker : m_workers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

void AudioEngineThreadPool::addTask(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> hold(m_queueMutex);
        m_tasks.push_back(std::move(task));
    }
    m_taskCondition.notify_one();
}

void AudioEngineThreadPool::threadFunc()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> hold(m_queueMutex);
            m_taskCondition.wait(hold, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_stopping) {
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace experimental
} // namespace sg
