#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "audio/decoding/AudioDecoder.h"

namespace audiotest {

// A decoder whose reads can be held up (as a starved thread's would be) and are counted. Owned by
// the thread that reads through it; hold, release and the waits come from the test's thread.
class HeldDecoder : public sg::experimental::AudioDecoder {
public:
    std::int64_t readFrames(std::int16_t* out, std::int64_t count) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_waiting = m_held && m_letThrough == 0;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held || m_letThrough > 0; });
            m_letThrough -= m_held ? 1 : 0;
            m_waiting = false;
        }
        ++reads;
        return AudioDecoder::readFrames(out, count);
    }
    void hold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Lets one read through (the one waiting, or the next); the reads after it are held again.
    void releaseOne()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_letThrough;
        m_changed.notify_all();
    }
    // False when no read came to wait within three seconds.
    bool waitUntilAReadWaits()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(3), [this] { return m_waiting; });
    }

    // The reads, counted where the test can still see them once the decoder went with its player.
    std::shared_ptr<std::atomic<int>> readCount = std::make_shared<std::atomic<int>>(0);
    std::atomic<int>& reads = *readCount;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_waiting = false;
    int m_letThrough = 0;
};

} // namespace audiotest
