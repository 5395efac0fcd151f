#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace kxtest {

// A TCP port on the loopback that takes connections and never says a word, open while this lives: a
// server that hangs. The port asked for, or any free one (0); port() is 0 where it could not be opened.
class SilentListener {
public:
    explicit SilentListener(int port = 0) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_fd, 8) == 0 && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~SilentListener() {
        for (const int fd : m_taken) {
            ::close(fd);
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }

    // Takes the next connection and keeps it open, unanswered, while this lives; false when none came
    // within the limit.
    bool take(std::chrono::milliseconds limit) {
        pollfd watched{m_fd, POLLIN, 0};
        if (m_port == 0 || ::poll(&watched, 1, static_cast<int>(limit.count())) != 1) {
            return false;
        }
        const int connection = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            return false;
        }
        m_taken.push_back(connection);
        return true;
    }

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_taken;
};

} // namespace kxtest
