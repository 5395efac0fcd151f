#pragma once

#include <string>

#include <sys/types.h>

namespace kxtest {

// A writer's lock held on a file by another process: a forked child opens the file, takes an
// exclusive flock on it and keeps it until release() or the destructor, which end the child.
class HeldFileLock {
public:
    explicit HeldFileLock(const std::string& path);
    ~HeldFileLock();
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

    // True once the child holds the lock; false when the file could not be opened or locked.
    bool held() const { return m_held; }
    // Ends the child, which drops the lock; later calls do nothing.
    void release();

private:
    pid_t m_child = -1;
    int m_releaseFd = -1; // the parent's end of the pipe the child waits on; closing it ends the child
    bool m_held = false;
};

} // namespace kxtest
