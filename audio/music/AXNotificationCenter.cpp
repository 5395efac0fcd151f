/*
 * Keeps a mutex-guarded list of named callbacks and runs the matching ones when a name is posted.
 * Registration hands out increasing tokens, by which removal finds its entry.
 */
#include "audio/music/AXNotificationCenter.h"

AXNotificationCenter& AXNotificationCenter::shared()
{
    // Never destroyed: observers may still leave it during the process's exit.
    static AXNotificationCenter* s_center = new AXNotificationCenter();
    return *s_center;
}

int AXNotificationCenter::addObserver(const std::string& name, Observer observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int token = m_nextToken++;
    m_entries.push_back(Entry{token, name, std::move(observer)});
    return token;
}

void AXNotificationCenter::removeObserver(int token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->token == token) {
            m_entries.erase(it);
            return;
        }
    }
}

void AXNotificationCenter::post(const std::string& name)
{
    // The matching callbacks are copied under the lock and called after it is released, as the
    // mutex is not recursive and an observer calling back into the centre would deadlock. Since
    // copies run, an observer removed during a post may still be called by it.
    std::vector<Observer> observers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Entry& entry : m_entries) {
            if (entry.name == name) {
                observers.push_back(entry.observer);
            }
        }
    }
    for (const Observer& observer : observers) {
        observer();
    }
}

int AXNotificationCenter::observerCount(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const Entry& entry : m_entries) {
        count += entry.name == name ? 1 : 0;
    }
    return count;
}
