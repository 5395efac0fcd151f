#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

#ifndef KXPLAYER_PATH
#error "KXPLAYER_PATH must name the kxplayer binary"
#endif

namespace kxtest {

// The exit status and output of one run of the real player.
struct PlayerRun {
    // -1 when the run did not exit normally or had to be killed.
    int status = -1;
    // The run was killed (SIGKILL) as the file it was to be killed at appeared.
    bool killedAtFile = false;
    std::string out;
    std::string err;
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// How often part stands in text (overlapping places counted).
inline std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The player's whole log lines, in this order (other lines may come between them); the first
// missing one fails.
inline ::testing::AssertionResult linesInOrder(const std::string& log, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::string whole = "[DARidevi] - " + line + "\n";
        std::size_t found = log.find(whole, at);
        while (found != std::string::npos && found != 0 && log[found - 1] != '\n') {
            found = log.find(whole, found + 1);
        }
        if (found == std::string::npos) {
            return ::testing::AssertionFailure() << "missing or out of order: " << line;
        }
        at = found + whole.size();
    }
    return ::testing::AssertionSuccess();
}

// The real binary followed by the arguments, as execv takes them; after a launcher (a full path
// and its own arguments, which then runs the binary) when one is given.
class PlayerCommandLine {
public:
    explicit PlayerCommandLine(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& launcher = std::vector<std::string>())
        : m_all(launcher) {
        m_all.push_back(KXPLAYER_PATH);
        m_all.insert(m_all.end(), arguments.begin(), arguments.end());
        for (std::string& argument : m_all) {
            m_argv.push_back(argument.data());
        }
        m_argv.push_back(nullptr);
    }
    PlayerCommandLine(const PlayerCommandLine&) = delete;
    PlayerCommandLine& operator=(const PlayerCommandLine&) = delete;

    // Null-terminated; valid while this object lives.
    char* const* argv() const { return m_argv.data(); }

private:
    std::vector<std::string> m_all;
    std::vector<char*> m_argv;
};

// Runs the real binary with the arguments in the folder cwd, headless unless the environment says
// otherwise; its output goes to files in dir. A run that takes longer than the limit is killed and
// counts as hung. With killAtFile, the run is killed with SIGKILL (no way out of its own) as soon as
// that file exists, such as a screenshot it takes at a frame. With a launcher, the launcher runs the
// binary (see PlayerCommandLine) and its status is the run's.
inline PlayerRun runPlayer(const TempDir& dir, const std::string& cwd, const std::vector<std::string>& arguments,
                           std::chrono::seconds limit = std::chrono::seconds(120),
                           const std::string& killAtFile = std::string(),
                           const std::vector<std::string>& launcher = std::vector<std::string>()) {
    const std::string outPath = dir.file("stdout.txt");
    const std::string errPath = dir.file("stderr.txt");
    PlayerCommandLine command(arguments, launcher);
    char* const* argv = command.argv();

    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(cwd.c_str()) != 0) {
            _exit(127);
        }
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        execv(argv[0], argv);
        _exit(127);
    }
    PlayerRun run;
    if (child <= 0) {
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        if (!killAtFile.empty() && access(killAtFile.c_str(), F_OK) == 0) {
            run.killedAtFile = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    } else if (done == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = readWholeFile(outPath);
    run.err = readWholeFile(errPath);
    return run;
}

// Exactly one line, ended by a newline.
inline bool isOneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

} // namespace kxtest
