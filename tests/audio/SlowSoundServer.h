#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace kxtest {

// A sound server that answers late: a Unix socket at the path given, in front of a working server's
// socket. Each connection it takes is passed on only after the delay, then relayed both ways until
// either side ends, so a client's first answer comes that much later. Only bytes pass: a PulseAudio
// client must have its shared memory off (client.conf: enable-shm = no), whose descriptors go beside
// the bytes. Its thread relays while this lives.
class SlowSoundServer {
public:
    SlowSoundServer(const std::string& path, const std::string& upstream, std::chrono::milliseconds delay)
        : m_upstream(upstream), m_delay(delay) {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path);
        if (m_listener < 0 || path.size() >= sizeof address.sun_path || ::pipe2(m_stop, O_CLOEXEC) != 0 ||
            ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0) {
            return;
        }
        m_address = "unix:" + path;
        m_thread = std::thread([this] { relay(); });
    }
    ~SlowSoundServer() {
        if (m_thread.joinable()) {
            const char stop = 0;
            (void)::write(m_stop[1], &stop, 1);
            m_thread.join();
        }
        for (const int fd : {m_listener, m_stop[0], m_stop[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    SlowSoundServer(const SlowSoundServer&) = delete;
    SlowSoundServer& operator=(const SlowSoundServer&) = delete;

    // A PULSE_SERVER value that reaches it; empty where it could not listen.
    const std::string& address() const { return m_address; }

private:
    using Clock = std::chrono::steady_clock;
    // A connection taken, and the server's end once passed on (-1 before).
    struct Link {
        int client;
        int server;
        Clock::time_point due;
    };

    static sockaddr_un addressOf(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }

    int connectUpstream() const {
        const sockaddr_un address = addressOf(m_upstream);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Every byte to fd; false where it cannot take them.
    static bool sendAll(int fd, const char* bytes, std::size_t length) {
        while (length > 0) {
            const ssize_t sent = ::send(fd, bytes, length, MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes += sent;
            length -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    void relay() {
        std::vector<Link> links;
        for (;;) {
            const Clock::time_point now = Clock::now();
            int timeout = -1;
            std::vector<pollfd> watched = {{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
            std::vector<std::size_t> linkOf;
            for (std::size_t n = 0; n < links.size(); ++n) {
                Link& link = links[n];
                if (link.server < 0 && now >= link.due) {
                    link.server = connectUpstream();
                    if (link.server < 0) {
                        ::close(link.client);
                        link.client = -1;
                        continue;
                    }
                }
                if (link.server < 0) {
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(link.due - now).count();
                    timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
                    continue;
                }
                watched.push_back({link.client, POLLIN, 0});
                watched.push_back({link.server, POLLIN, 0});
                linkOf.insert(linkOf.end(), {n, n});
            }
            if (::poll(watched.data(), watched.size(), timeout) < 0) {
                continue;
            }
            if (watched[0].revents != 0) {
                break;
            }
            if ((watched[1].revents & POLLIN) != 0) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    links.push_back({client, -1, Clock::now() + m_delay});
                }
            }
            for (std::size_t at = 2; at < watched.size(); ++at) {
                Link& link = links[linkOf[at - 2]];
                if (watched[at].revents == 0 || link.client < 0) {
                    continue;
                }
                const bool fromClient = watched[at].fd == link.client;
                char bytes[65536];
                const ssize_t got = ::recv(watched[at].fd, bytes, sizeof bytes, 0);
                const int to = fromClient ? link.server : link.client;
                if (got <= 0 || !sendAll(to, bytes, static_cast<std::size_t>(got))) {
                    ::close(link.client);
                    ::close(link.server);
                    link.client = -1;
                }
            }
            links.erase(std::remove_if(links.begin(), links.end(), [](const Link& link) { return link.client < 0; }),
                        links.end());
        }
        for (const Link& link : links) {
            ::close(link.client);
            if (link.server >= 0) {
                ::close(link.server);
            }
        }
    }

    std::string m_upstream;
    std::chrono::milliseconds m_delay;
    std::string m_address;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace kxtest
