#pragma once

#include <sys/types.h>

#include <string>

namespace kxtest {

// An X server of the test's own (Xvfb, found on PATH) on a display it picks free, ready once this is
// made and stopped when it goes. Not running where Xvfb is missing or failed to start.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();

    bool running() const { return m_pid > 0; }
    // The server's process, for a test that stops it (it must go on again before this goes).
    pid_t pid() const { return m_pid; }
    // The value for DISPLAY, such as ":3"; empty when not running.
    const std::string& display() const { return m_display; }

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace kxtest
