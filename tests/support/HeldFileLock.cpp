/*
 * Forks a child that takes the flock and reports y or n over one pipe. The constructor waits for
 * that report, so held() is settled when it returns. The child then blocks on a second pipe until
 * release() closes it or kills the child.
 */
#include "tests/support/HeldFileLock.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kxtest {

HeldFileLock::HeldFileLock(const std::string& path) {
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(release, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    m_child = fork();
    if (m_child == 0) {
        // Only async-signal-safe calls here: the test process may run threads.
        close(ready[0]);
        // A write end left open here would keep the child's own read from ending.
        close(release[1]);
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const char locked = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        if (write(ready[1], &locked, 1) == 1 && locked == 'y') {
            char ignored;
            while (read(release[0], &ignored, 1) < 0 && errno == EINTR) {
            }
        }
        _exit(0);
    }
    // Otherwise the read below would never see end of file when the child dies unanswered.
    close(ready[1]);
    close(release[0]);
    m_releaseFd = release[1];
    char answer = 'n';
    ssize_t got;
    while ((got = read(ready[0], &answer, 1)) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    m_held = m_child > 0 && got == 1 && answer == 'y';
}

HeldFileLock::~HeldFileLock() {
    release();
}

void HeldFileLock::release() {
    if (m_releaseFd >= 0) {
        close(m_releaseFd);
        m_releaseFd = -1;
    }
    if (m_child > 0) {
        // Ended outright too: a child forked later (another lock's) holds a copy of the pipe's end.
        kill(m_child, SIGKILL);
        // Once reaped here, the child has already dropped the lock.
        waitpid(m_child, nullptr, 0);
        m_child = -1;
    }
    m_held = false;
}

} // namespace kxtest
