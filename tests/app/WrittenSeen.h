#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <utility>

#include "tests/app/PlayerRun.h"

namespace kxtest {

// Sees the text written into a file, from when this is made (inotify): the file is emptied first.
class WrittenSeen {
public:
    WrittenSeen(const std::string& path, std::string text)
        : m_path(path), m_text(std::move(text)), m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        std::ofstream(path, std::ios::trunc);
        m_watching = m_fd >= 0 && ::inotify_add_watch(m_fd, path.c_str(), IN_MODIFY) >= 0;
    }
    ~WrittenSeen() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    WrittenSeen(const WrittenSeen&) = delete;
    WrittenSeen& operator=(const WrittenSeen&) = delete;

    // True once the file holds the text; waits up to the limit.
    bool wait(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_watching) {
            if (kxtest::readWholeFile(m_path).find(m_text) != std::string::npos) {
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd watched{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) != 1) {
                return kxtest::readWholeFile(m_path).find(m_text) != std::string::npos;
            }
            char events[4096];
            while (::read(m_fd, events, sizeof events) > 0) {
            }
        }
        return false;
    }

private:
    std::string m_path;
    std::string m_text;
    int m_fd;
    bool m_watching = false;
};

} // namespace kxtest
