#pragma once

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace kxtest {

// A sound server's Unix socket, in a short folder of its own under /tmp, that takes a connection and
// never says a word: the client waits on it as on a server that hangs. It tells which process
// connected (the socket's peer credentials); its hang-up ends the client's wait.
class MuteSoundServer {
public:
    MuteSoundServer() {
        char folder[] = "/tmp/kxmute-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            return;
        }
        m_folder = folder;
        const std::string path = m_folder + "/native";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener >= 0 && ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listener, 8) == 0) {
            m_address = "unix:" + path;
        }
    }
    ~MuteSoundServer() {
        hangUp();
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    MuteSoundServer(const MuteSoundServer&) = delete;
    MuteSoundServer& operator=(const MuteSoundServer&) = delete;

    // A PULSE_SERVER value that reaches it; empty where it could not listen.
    const std::string& address() const { return m_address; }

    // Takes the first connection, waiting up to the limit, and gives the pid of the process that
    // connected; -1 where none did.
    pid_t connectedWithin(std::chrono::milliseconds limit) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (m_listener < 0 || ::poll(&waiting, 1, static_cast<int>(limit.count())) != 1) {
            return -1;
        }
        m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        ucred peer{};
        socklen_t length = sizeof peer;
        if (m_connection < 0 || ::getsockopt(m_connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
            return -1;
        }
        return peer.pid;
    }

    // Closes the connection and stops listening: the client reads the end, and a new connection is
    // refused.
    void hangUp() {
        for (int* fd : {&m_connection, &m_listener}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

private:
    std::string m_folder;
    std::string m_address;
    int m_listener = -1;
    int m_connection = -1;
};

} // namespace kxtest
