#include "tests/support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/ExecArguments.h"
#include "tests/support/ProgramOnPath.h"

namespace kxtest {

namespace {

// Only ends a hung start: a loaded machine starts the server many times slower than usual.
constexpr int kStartGuardMilliseconds = 300 * 1000;

} // namespace

XvfbServer::XvfbServer() {
    const std::string xvfb = programOnPath("Xvfb");
    int ready[2];
    if (xvfb.empty() || ::pipe(ready) != 0) {
        return;
    }
    // The server writes its display number to the pipe once it takes connections.
    ExecArguments command({xvfb, "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(ready[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        command.execOrExit();
    }
    ::close(ready[1]);
    std::string number;
    pollfd watched{ready[0], POLLIN, 0};
    char byte = 0;
    // The number ends with a line end; an end of file means the server died first.
    while (server > 0 && ::poll(&watched, 1, kStartGuardMilliseconds) == 1 && ::read(ready[0], &byte, 1) == 1 &&
           byte != '\n') {
        number += byte;
    }
    ::close(ready[0]);
    if (server > 0 && byte == '\n' && !number.empty()) {
        m_pid = server;
        m_display = ":" + number;
    } else if (server > 0) {
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
    }
}

XvfbServer::~XvfbServer() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

} // namespace kxtest
