#include "audio/engine/OpenALOutputProbe.h"

#include <AL/alc.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace sg {
namespace experimental {

namespace {

// The name OpenAL Soft gives its null device, which opens on any machine.
constexpr const char* kNullDeviceName = "No Output";

// In the child: opens the default device and writes its name to the pipe, nothing for none.
[[noreturn]] void answerInChild(int answer)
{
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
    }
    ALCdevice* device = alcOpenDevice(nullptr);
    const char* name = device != nullptr ? alcGetString(device, ALC_ALL_DEVICES_SPECIFIER) : nullptr;
    if (name != nullptr && std::strcmp(name, kNullDeviceName) != 0) {
        const std::size_t length = std::strlen(name);
        std::size_t written = 0;
        while (written < length) {
            const ssize_t n = ::write(answer, name + written, length - written);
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
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        answerInChild(answer[1]);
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
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watched{answer[0], POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&watched, 1, static_cast<int>(left.count())) : 0;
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
