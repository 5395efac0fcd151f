#include "audio/engine/OpenALOutputProbe.h"

#include <AL/alc.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace sg {
namespace experimental {

namespace {

// The name OpenAL Soft gives its null device, which opens on any machine.
constexpr const char* kNullDeviceName = "No Output";
// The descriptor the answer is written to in the child: the first after the standard streams.
constexpr int kAnswerDescriptor = 3;

// In the child: leaves the standard streams (on /dev/null) and the answer, closes everything else
// the program had open.
void keepOnlyTheAnswer(int answer)
{
    const int quiet = ::open("/dev/null", O_RDWR);
    if (quiet >= 0) {
        ::dup2(quiet, STDIN_FILENO);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
    }
    if (answer != kAnswerDescriptor) {
        ::dup2(answer, kAnswerDescriptor);
    }
    if (::close_range(kAnswerDescriptor + 1, ~0U, 0) != 0) {
        // A kernel without close_range: every descriptor the limit allows.
        const long limit = ::sysconf(_SC_OPEN_MAX);
        for (int fd = kAnswerDescriptor + 1; fd < (limit > 0 ? limit : 1024); ++fd) {
            ::close(fd);
        }
    }
}

// In the child: every signal at its default and none blocked, as in a program started afresh (the
// parent's handlers note a stop for the parent, and it ignores SIGPIPE).
void defaultSignals()
{
    for (int number = 1; number < NSIG; ++number) {
        if (number != SIGKILL && number != SIGSTOP) {
            ::signal(number, SIG_DFL);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the child: opens the default device and writes its name to the pipe, nothing for none.
[[noreturn]] void answerInChild(int answer, pid_t parent)
{
    // Dies with the program, however it ends; a program already gone before this was set is seen here.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
        ::_exit(0);
    }
    keepOnlyTheAnswer(answer);
    defaultSignals();
    ALCdevice* device = alcOpenDevice(nullptr);
    const char* name = device != nullptr ? alcGetString(device, ALC_ALL_DEVICES_SPECIFIER) : nullptr;
    if (name != nullptr && std::strcmp(name, kNullDeviceName) != 0) {
        const std::size_t length = std::strlen(name);
        std::size_t written = 0;
        while (written < length) {
            const ssize_t n = ::write(kAnswerDescriptor, name + written, length - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
    }
    // No exit handlers: they belong to the parent (the device goes with the process).
    ::_exit(0);
}

} // namespace

OpenALOutputProbe::OpenALOutputProbe(int limitMilliseconds) : m_limitMilliseconds(limitMilliseconds) {}

std::optional<std::string> OpenALOutputProbe::defaultOutput() const
{
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        answerInChild(answer[1], parent);
    }
    ::close(answer[1]);
    if (child < 0) {
        ::close(answer[0]);
        return std::nullopt;
    }
    std::string name;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_limitMilliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        const timespec wait{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        pollfd watched{answer[0], POLLIN, 0};
        const int ready = ::ppoll(&watched, 1, &wait, nullptr);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        char bytes[256];
        const ssize_t n = ::read(answer[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ended = true;
            break;
        }
        name.append(bytes, static_cast<std::size_t>(n));
    }
    ::close(answer[0]);
    if (!ended) {
        ::kill(child, SIGKILL);
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // A child given up on gives no answer, whatever it wrote.
    if (!ended || name.empty()) {
        return std::nullopt;
    }
    return name;
}

} // namespace experimental
} // namespace sg
