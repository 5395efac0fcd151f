#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/support/ExecArguments.h"
#include "tests/support/ProgramOnPath.h"

namespace kxtest {

// A PulseAudio server of the test's own (found on PATH; scripts/setup.sh --tests installs it) with one
// null sink, reached only the way the test chose, ready once this is made and stopped when it goes.
// Its files are in a short folder of its own under /tmp (a socket path has at most 107 bytes). Server
// and folder go with the test program however it ends (Ctrl-C, or killed): a keeper shell that the
// program's end or Ctrl-C signals stops the server and removes the folder. Not running where the
// server is missing or did not start.
class PulseServer {
public:
    enum class Where {
        // The socket named (a private path).
        Socket,
        // The server's own default place under the environment given: $PULSE_RUNTIME_PATH/native,
        // or with XDG_RUNTIME_DIR unset ~/.config/pulse/<machine id>-runtime/native.
        RuntimeFolder,
        // /run/pulse/native, the system-wide place, in a mount namespace of its own with a private
        // /run (inside a user namespace of its own for an ordinary user): players join it
        // (launcherPrefix) and no one else sees it. See systemWideUnavailable.
        SystemWide,
    };
    // The null sink's description: the device name a client that plays to it is given.
    static constexpr const char* kSinkDescription = "kxtest-null-sink";

    // environment: variables for the server (NAME=VALUE, or -NAME to unset); "@" in a value stands
    // for this server's folder.
    PulseServer(Where where, const std::vector<std::string>& environment = {}) : m_where(where) {
        char folder[] = "/tmp/kxpa-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            return;
        }
        m_folder = folder;
        const std::string pulseaudio = programOnPath("pulseaudio");
        if (pulseaudio.empty()) {
            return;
        }
        // Its own home, runtime and temporary folders, over which the test's variables go.
        std::map<std::string, std::optional<std::string>> variables = {
            {"HOME", "@/home"},          {"XDG_CONFIG_HOME", std::nullopt}, {"XDG_RUNTIME_DIR", "@/runtime"},
            {"TMPDIR", "@/tmp"},         {"PULSE_SERVER", std::nullopt},    {"PULSE_RUNTIME_PATH", std::nullopt},
            {"PULSE_CLIENTCONFIG", std::nullopt}};
        for (const std::string& variable : environment) {
            const std::size_t equals = variable.find('=');
            if (variable[0] == '-') {
                variables[variable.substr(1)] = std::nullopt;
            } else {
                variables[variable.substr(0, equals)] = variable.substr(equals + 1);
            }
        }
        std::vector<std::string> command = {"/usr/bin/env"};
        for (const auto& [name, value] : variables) {
            if (!value) {
                command.insert(command.end(), {"-u", name});
            }
        }
        for (const auto& [name, value] : variables) {
            if (value) {
                command.push_back(name + "=" + inFolder(*value));
            }
        }
        for (const char* made : {"home", "runtime", "tmp"}) {
            std::filesystem::create_directories(m_folder + "/" + made);
        }
        std::string listen = "module-native-protocol-unix auth-anonymous=1";
        if (where == Where::Socket) {
            m_socket = m_folder + "/native";
            listen += " socket=" + m_socket;
        } else if (where == Where::SystemWide) {
            listen += " socket=/run/pulse/native";
            command.push_back(programOnPath("unshare"));
            std::string mounts = "mount -t tmpfs kxtest-pulse /run && mkdir -p /run/pulse";
            if (::geteuid() != 0) {
                command.insert(command.end(), {"--user", "--map-root-user"});
                // Root there, the user there: the real root's files in /dev/shm (such as the JACK
                // library's, which the sound library loads) are not theirs.
                mounts += " && mount -t tmpfs kxtest-shm /dev/shm";
            }
            command.insert(command.end(), {"--mount", "--propagation", "private", "/bin/sh", "-c",
                                           mounts + " && exec \"$0\" \"$@\""});
        }
        command.insert(command.end(),
                       {pulseaudio, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--log-target=stderr", "-L", listen, "-L",
                        std::string("module-null-sink sink_name=kxtest sink_properties=device.description=") +
                            kSinkDescription});
        // A keeper shell runs the server: on SIGTERM, SIGINT or SIGHUP (Ctrl-C reaches it in the test's
        // group; the test program's end sends SIGTERM, however that ends) it stops the server and
        // removes the folder; on SIGUSR1 it kills the server where it stands.
        command.insert(command.begin(), {"/bin/sh", "-c", kKeeper, "kxtest-pulse-keeper", m_folder});
        ExecArguments exec(command);
        const std::string log = m_folder + "/server.log";
        m_keeper = ::fork();
        if (m_keeper == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            exec.execOrExit();
        }
        // Kept where it did not start, so its log says why until this goes.
        if (m_keeper < 0 || !waitUntilListening()) {
            crash();
        }
    }
    ~PulseServer() {
        stop();
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool running() const { return m_pid > 0 && m_keeper > 0; }
    // The value with each "@" in it replaced by this server's folder.
    std::string inFolder(std::string value) const {
        for (std::size_t at = value.find('@'); at != std::string::npos; at = value.find('@', at)) {
            value.replace(at, 1, m_folder);
            at += m_folder.size();
        }
        return value;
    }
    const std::string& folder() const { return m_folder; }
    // A PULSE_SERVER value that reaches it from the test's own process.
    std::string address() const { return "unix:" + m_socket; }
    // What a player's launcher starts with to run where the server is seen (its mount namespace, and
    // for an ordinary user the user namespace that owns it).
    std::vector<std::string> launcherPrefix() const {
        if (m_where != Where::SystemWide) {
            return {};
        }
        const std::string process = "/proc/" + std::to_string(m_pid);
        std::vector<std::string> prefix = {programOnPath("nsenter")};
        if (::geteuid() != 0) {
            // As the user it is (root there): the namespace allows no change of groups.
            prefix.insert(prefix.end(), {"--user=" + process + "/ns/user", "--preserve-credentials"});
        }
        prefix.insert(prefix.end(), {"--mount=" + process + "/ns/mnt", "--"});
        return prefix;
    }

    // Why a system-wide server cannot be made here, empty where it can: root makes a mount namespace
    // of its own; an ordinary user needs one inside a user namespace of its own, which the kernel may
    // refuse (tried once, with nothing in it).
    static std::string systemWideUnavailable() {
        for (const char* tool : {"unshare", "nsenter", "pulseaudio"}) {
            if (programOnPath(tool).empty()) {
                return std::string(tool) + " is not on PATH";
            }
        }
        if (::geteuid() == 0) {
            return std::string();
        }
        ExecArguments exec({programOnPath("unshare"), "--user", "--map-root-user", "--mount", "--propagation",
                            "private", "/bin/sh", "-c", "mount -t tmpfs kxtest-check /run"});
        const pid_t child = ::fork();
        if (child == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            exec.execOrExit();
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return "not root, and the kernel lets this user make no user namespace with a mount of its own "
                   "(unshare --user --map-root-user --mount failed)";
        }
        return std::string();
    }

    // The server's log (its errors), for a failure message.
    std::string log() const {
        std::string text;
        if (FILE* file = std::fopen((m_folder + "/server.log").c_str(), "r")) {
            char bytes[4096];
            for (std::size_t n; (n = std::fread(bytes, 1, sizeof bytes, file)) > 0;) {
                text.append(bytes, n);
            }
            std::fclose(file);
        }
        return text;
    }

    // Whether a stream of the process plays to the server now (pactl list sink-inputs). By its id, not
    // its program's name: a child the process starts (the player's question to the sound library at
    // its start) opens a stream of its own under the same name for a moment.
    bool playsFrom(pid_t process) const {
        const std::string listing = pactl({"list", "sink-inputs"});
        return listing.find("application.process.id = \"" + std::to_string(process) + "\"") != std::string::npos;
    }

    // Stops the server, which removes its socket as it goes, and removes the folder.
    void stop() { end(SIGTERM); }
    // Kills the server: its socket stays behind, as a crashed server's does.
    void crash() { end(SIGUSR1); }

private:
    static constexpr const char* kKeeper =
        "folder=$1; shift; server=; "
        "trap 'kill -KILL $server; wait $server; exit 0' USR1; "
        "trap 'kill -TERM $server; wait $server; rm -rf \"$folder\"; exit 0' TERM INT HUP; "
        "\"$@\" & server=$!; echo $server > \"$folder/server.pid\"; wait $server";

    void end(int signal) {
        if (m_keeper > 0) {
            ::kill(m_keeper, signal);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (::waitpid(m_keeper, nullptr, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(m_keeper, SIGKILL);
                    ::waitpid(m_keeper, nullptr, 0);
                    if (m_pid > 0) {
                        ::kill(m_pid, SIGKILL);
                    }
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        m_keeper = -1;
        m_pid = -1;
    }

    // True once a client can connect; false where the server ended or a minute passed.
    bool waitUntilListening() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (m_pid <= 0) {
                std::ifstream(m_folder + "/server.pid") >> m_pid;
            }
            if (m_where == Where::SystemWide) {
                m_socket = "/proc/" + std::to_string(m_pid) + "/root/run/pulse/native";
            } else if (m_where == Where::RuntimeFolder) {
                m_socket = runtimeSocket();
            }
            if (m_pid > 0 && !m_socket.empty() && connects(m_socket)) {
                return true;
            }
            if (::waitpid(m_keeper, nullptr, WNOHANG) == m_keeper) {
                m_keeper = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The socket the server made in its runtime folder, found under its folder.
    std::string runtimeSocket() const {
        std::error_code error;
        for (auto entry = std::filesystem::recursive_directory_iterator(m_folder, error);
             !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
            if (entry->path().filename() == "native" && entry->is_socket(error)) {
                return entry->path().string();
            }
        }
        return std::string();
    }

    static bool connects(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            return false;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        return connected;
    }

    // pactl's standard output, run against this server.
    std::string pactl(const std::vector<std::string>& arguments) const {
        // Its client files (cookie, runtime folder) go to the server's folder, not the test's home.
        std::vector<std::string> command = {"/usr/bin/env", "-u", "XDG_CONFIG_HOME", "PULSE_SERVER=" + address(),
                                            "HOME=" + inFolder("@/home"), "XDG_RUNTIME_DIR=" + inFolder("@/runtime"),
                                            "TMPDIR=" + inFolder("@/tmp"), programOnPath("pactl")};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ExecArguments exec(command);
        int out[2];
        if (::pipe(out) != 0) {
            return std::string();
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            exec.execOrExit();
        }
        ::close(out[1]);
        std::string text;
        char bytes[4096];
        for (ssize_t n; (n = ::read(out[0], bytes, sizeof bytes)) > 0;) {
            text.append(bytes, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        if (child > 0) {
            ::waitpid(child, nullptr, 0);
        }
        return text;
    }

    Where m_where;
    std::string m_folder;
    std::string m_socket;
    // The keeper shell's, and the server's (its pid, and in the system-wide case its namespace's).
    pid_t m_keeper = -1;
    pid_t m_pid = -1;
};

} // namespace kxtest
