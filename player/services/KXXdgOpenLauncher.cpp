#include "player/services/KXXdgOpenLauncher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/base/EnvironmentDefault.h"
#include "player/services/KXLinkPolicy.h"
#include "player/services/KXPlatformLog.h"

bool KXXdgOpenLauncher::canOpen(const std::string& url)
{
    return KXLinkPolicy::isOpenable(url);
}

bool KXXdgOpenLauncher::open(const std::string& url)
{
    if (!KXLinkPolicy::isOpenable(url)) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return false;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // xdg-open, and the browser it starts, take every signal at its default with none blocked, as
    // programs started from a desktop do: the player ignores SIGPIPE and notes its stop signals for
    // itself only.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string program = "xdg-open";
    std::string argument = url;
    std::vector<char*> argv{program.data(), argument.data(), nullptr};
    // The environment the player was given: the defaults it set for its libraries stay its own.
    std::vector<std::string> environment = sg::EnvironmentDefault::forChildren();
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t child = 0;
    const int result = posix_spawnp(&child, "xdg-open", &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        kxPlatformLog("xdg-open could not be started: %s", std::strerror(result));
        return false;
    }
    std::thread([child]() {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
