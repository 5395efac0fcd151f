#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/app/PlayerRun.h"
#include "tests/support/TempDir.h"

namespace kxtest {

// Variables set in the player's environment over the test's own; one without a value is unset there
// (such as an ALSOFT_DRIVERS the test's environment gives, where a test wants the configuration file
// it names to choose the device alone).
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The player started headless in the folder, its output going to out.txt and err.txt there; no core
// file is written when it crashes. Sound goes to OpenAL Soft's null device unless the test's
// environment or the given one says otherwise. With a launcher, the launcher runs the binary (see
// PlayerCommandLine), in that environment.
class PlayerProcess {
public:
    PlayerProcess(const kxtest::TempDir& dir, const std::vector<std::string>& arguments, const Environment& environment,
                  const std::vector<std::string>& launcher = std::vector<std::string>())
        : m_dir(dir) {
        PlayerCommandLine command(arguments, launcher);
        char* const* argv = command.argv();
        const std::string outPath = dir.file("out.txt");
        const std::string errPath = dir.file("err.txt");
        m_pid = fork();
        if (m_pid == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.path().c_str()) != 0) {
                _exit(127);
            }
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            setenv("ALSOFT_DRIVERS", "null", 0);
            for (const auto& entry : environment) {
                if (entry.second) {
                    setenv(entry.first.c_str(), entry.second->c_str(), 1);
                } else {
                    unsetenv(entry.first.c_str());
                }
            }
            execv(argv[0], argv);
            _exit(127);
        }
    }
    ~PlayerProcess() {
        if (m_pid > 0 && !m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
        }
    }
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // Waits until the file exists while the player runs; false when the player ended or the time
    // ran out first.
    bool waitForFile(const std::string& path, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        struct stat info;
        while (std::chrono::steady_clock::now() < deadline) {
            if (stat(path.c_str(), &info) == 0) {
                return true;
            }
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_done = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void signal(int number) { kill(m_pid, number); }

    // True once the player has ended (its status is kept for wait).
    bool ended() {
        if (!m_done && waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
            m_done = true;
        }
        return m_done;
    }

    // Sends the signal again and again, a millisecond apart, until the player ends: a stop asked for
    // once more at every instant of its way out. The wait status, or -1 when the limit ran out.
    int signalUntilEnded(int number, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!m_done && std::chrono::steady_clock::now() < deadline) {
            kill(m_pid, number);
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_done = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return wait(limit);
    }

    // Stops the player with SIGSTOP and waits until it is seen stopped; false when it ended first.
    bool stop() {
        if (m_done || kill(m_pid, SIGSTOP) != 0) {
            return false;
        }
        int status = 0;
        while (waitpid(m_pid, &status, WUNTRACED) == m_pid) {
            if (WIFSTOPPED(status)) {
                return true;
            }
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                m_status = status;
                m_done = true;
                return false;
            }
        }
        return false;
    }

    // The wait status, or -1 when the player had to be killed after the limit.
    int wait(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!m_done && std::chrono::steady_clock::now() < deadline) {
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_done = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!m_done) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
            m_done = true;
            return -1;
        }
        return m_status;
    }

    std::string out() const { return readWholeFile(m_dir.file("out.txt")); }
    std::string err() const { return readWholeFile(m_dir.file("err.txt")); }

private:
    const kxtest::TempDir& m_dir;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_done = false;
};

} // namespace kxtest
