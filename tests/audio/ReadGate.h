#pragma once

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace audiotest {

// The reads of a HeldDecoder: held up (as a starved thread's would be), let through one at a time,
// counted, and cut short where the test wants the file to end. Shared by the decoder and the test, so
// the test still sees the counts once the decoder went with its player. The test's thread holds,
// lets go and waits; the decoder's reading thread calls enter and the decoder's end calls leave.
class ReadGate {
public:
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
    // The reads after the first count (counted from the decoder's first) find the end of the file.
    void endAfter(int count)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastRead = count;
    }

    // False when no read came to wait within the patience below.
    bool waitUntilAReadWaits()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [this] { return m_waiting; });
    }
    // False when fewer than count reads (counted from the decoder's first) started within the patience.
    bool waitUntilStarted(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [&] { return m_started >= count; });
    }

    // Reads started (a held one included), and reads let through.
    int started() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_started;
    }
    int passed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_passed;
    }
    // The decoder went (with its player).
    bool gone() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_gone;
    }

    // The reading thread, at the start of a read: waits while held; false when the read is past the
    // end set by endAfter.
    bool enter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int index = ++m_started;
        m_waiting = m_held && m_letThrough == 0;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held || m_letThrough > 0; });
        m_letThrough -= m_held ? 1 : 0;
        m_waiting = false;
        ++m_passed;
        return index <= m_lastRead;
    }
    void leave()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gone = true;
        m_changed.notify_all();
    }

private:
    // Only ends a wait for a read that (the code broken) never comes, as AudioTestSupport.h's hang
    // guard does: a loaded machine or the sanitizer build runs the reading thread many times slower.
    static constexpr std::chrono::seconds kPatience{20};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_waiting = false;
    bool m_gone = false;
    int m_letThrough = 0;
    int m_started = 0;
    int m_passed = 0;
    int m_lastRead = INT_MAX;
};

} // namespace audiotest
