#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "engine/platform/SGDecodedImage.h"
#include "engine/platform/image/SGPNGImageDecoder.h"
#include "tests/app/PlayerProcess.h"
#include "tests/app/PlayerRun.h"
#include "tests/support/ExecArguments.h"
#include "tests/support/FreeXDisplay.h"
#include "tests/support/ProgramOnPath.h"
#include "tests/support/StaleSocket.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

#ifndef KX_SOURCE_DIR
#error "KX_SOURCE_DIR must name the source tree"
#endif
#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder of the games the build writes"
#endif

namespace {

using kx::CommandLine;
using kxtest::PlayerRun;
using kxtest::TempDir;

constexpr const char* kSample = "SAMPLE";

// Runs the scripts' argument handling on the real player's --help, in the folder dir, and then
// `then` (a line of bash) with kx_args set and the player's path in $player.
PlayerRun playerArgs(const TempDir& dir, const std::vector<std::string>& arguments, const std::string& sample,
                     const std::string& then) {
    const std::string script = "set -euo pipefail; source \"" KX_SOURCE_DIR "/scripts/player-args.sh\"; "
                               "player=\"$1\"; shift; kx_player_args \"$player\" \"" + sample + "\" \"$@\"; " + then;
    return kxtest::runPlayer(dir, dir.path(), arguments, std::chrono::seconds(60), std::string(),
                             {"/bin/bash", "-c", script, "player-args"});
}

// The arguments the scripts would hand to the player, one a line.
std::vector<std::string> handedOn(const std::vector<std::string>& arguments) {
    TempDir dir;
    const PlayerRun run = playerArgs(dir, arguments, kSample, "printf '%s\\n' \"${kx_args[@]}\"");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> plus(std::vector<std::string> arguments, const std::string& last) {
    arguments.push_back(last);
    return arguments;
}

// Every option the player's command line knows, with and without a game folder after it: the
// sample is added only when none is given, and a value that looks like a folder is the option's.
TEST(PlayerArgs, EveryOptionKeepsItsValueAndTheSampleComesOnlyWithoutAGameFolder) {
    EXPECT_EQ(handedOn({}), std::vector<std::string>({kSample}));
    for (const CommandLine::Option& option : CommandLine::options()) {
        SCOPED_TRACE(option.name);
        std::vector<std::string> given = {option.name};
        if (!option.value.empty()) {
            given.push_back("values/look-like-a-folder");
        }
        EXPECT_EQ(handedOn(given), plus(given, kSample));
        EXPECT_EQ(handedOn(plus(given, "my game")), plus(given, "my game"));
        if (!option.value.empty()) {
            // A last option still waiting for its value gets no sample folder as its value.
            EXPECT_EQ(handedOn({option.name}), std::vector<std::string>({option.name}));
        }
    }
    // Relative paths are handed on as given, to be read from the folder the script started in.
    const std::vector<std::string> relative = {"--input", "in/put.txt", "--screenshot", "2:shots/a.png", "games/g"};
    EXPECT_EQ(handedOn(relative), relative);
}

// What play.sh does after its build: the options with their values and the sample game, played by
// the real player from the folder it was started in.
TEST(PlayerArgs, TheSampleIsPlayedAtTheGivenSizeWithRelativePathsFromTheStartFolder) {
    TempDir dir;
    dir.write("shots/.keep", "");
    const PlayerRun run = playerArgs(dir, {"--headless", "--size", "320x200", "--frames", "40", "--screenshot",
                                           "40:shots/last.png"},
                                     KX_GAMES_DIR "/sample", "exec \"$player\" \"${kx_args[@]}\"");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("no game data"), std::string::npos) << run.out;
    const std::string png = kxtest::readWholeFile(dir.file("shots/last.png"));
    sg::SGPNGImageDecoder decoder;
    sg::SGDecodedImage image;
    ASSERT_TRUE(decoder.decode(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), image));
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
}

// The scripts around a stand-in build: cmake, dpkg-query, apt-get and sudo on the PATH only log what
// they are asked (dpkg-query knows every package installed but the one named missing), and the
// build folder holds the real player and sample game, so the scripts' own steps run in seconds.
class ScriptBench {
public:
    explicit ScriptBench(const std::string& missing = std::string()) : m_missing(missing) {
        tool("cmake", "echo \"cmake $*\" >> \"$KX_FAKE_LOG\"\n"
                      "if [ \"$1\" = --build ]; then echo 'ninja: no work to do.'\n"
                      "else echo '-- Configuring done'; : > \"$KX_BUILD_DIR/CMakeCache.txt\"; fi\n");
        tool("dpkg-query", "echo \"dpkg-query $*\" >> \"$KX_FAKE_LOG.queries\"\nshift 2\nfor p; do [ \"$p\" = \"$KX_FAKE_MISSING\" ] || echo \"$p install ok installed\"; done\n");
        tool("apt-get", "echo \"apt-get $*\" >> \"$KX_FAKE_LOG\"\necho 'Setting up packages'\n");
        tool("sudo", "exec \"$@\"\n");
        std::filesystem::create_directories(m_dir.file("build/app"));
        std::filesystem::create_directories(m_dir.file("build/games"));
        std::filesystem::create_symlink(KXPLAYER_PATH, m_dir.file("build/app/kxplayer"));
        std::filesystem::create_symlink(KX_GAMES_DIR "/sample", m_dir.file("build/games/sample"));
        m_dir.write("log.txt", "");
    }

    const TempDir& dir() const { return m_dir; }
    // A program of the stand-in tools' folder, first on the PATH.
    void tool(const std::string& name, const std::string& body) {
        const std::string path = m_dir.write("bin/" + name, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
    }
    std::string log() const { return kxtest::readWholeFile(m_dir.file("log.txt")); }
    // The packages dpkg-query was asked about, a line a call.
    std::string queries() const { return kxtest::readWholeFile(m_dir.file("log.txt.queries")); }

    // Runs scripts/NAME with the arguments (and the extra environment, less the unset names) in the
    // bench's folder.
    PlayerRun run(const std::string& name, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {},
                  const std::vector<std::string>& unset = {}) const {
        TempDir output;
        return kxtest::runPlayer(output, m_dir.path(), arguments, std::chrono::seconds(120), std::string(),
                                 launcher(name, environment, unset));
    }

    // What runs scripts/NAME in the bench, ahead of the player's path and the arguments (see
    // PlayerCommandLine).
    std::vector<std::string> launcher(const std::string& name, const std::vector<std::string>& environment = {},
                                      const std::vector<std::string>& unset = {}) const {
        const char* path = std::getenv("PATH");
        std::vector<std::string> launcher = {"/usr/bin/env"};
        for (const std::string& variable : unset) {
            launcher.insert(launcher.end(), {"-u", variable});
        }
        launcher.insert(launcher.end(), {"PATH=" + m_dir.file("bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
                                         "KX_BUILD_DIR=" + m_dir.file("build"),
                                         "KX_FAKE_LOG=" + m_dir.file("log.txt"),
                                         "KX_FAKE_MISSING=" + m_missing});
        launcher.insert(launcher.end(), environment.begin(), environment.end());
        // The player's path the runner adds goes unused: the scripts find it in the build folder.
        launcher.insert(launcher.end(), {"/bin/bash", "-c", "shift; exec bash \"$0\" \"$@\"",
                                         KX_SOURCE_DIR "/scripts/" + name});
        return launcher;
    }

private:
    TempDir m_dir;
    std::string m_missing;
};

// play.sh installs what is missing, configures only a new build folder or changed options, and
// keeps everything but the player's own output on standard error.
TEST(PlayScript, StandardOutputIsThePlayersAloneAndOnlyNewOptionsConfigureAgain) {
    ScriptBench bench("ccache");
    TempDir dir;
    const PlayerRun player = kxtest::runPlayer(dir, dir.path(), {"--version"});
    ASSERT_EQ(player.status, 0);

    const PlayerRun first = bench.run("play.sh", {"--version"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, player.out);
    EXPECT_NE(first.err.find("ninja: no work to do."), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("Setting up packages"), std::string::npos) << first.err;
    EXPECT_NE(bench.log().find("apt-get install -y -qq --no-install-recommends ccache\n"), std::string::npos)
        << bench.log();
    EXPECT_EQ(kxtest::countOf(bench.log(), "cmake -S"), 1u) << bench.log();

    const PlayerRun second = bench.run("play.sh", {"--version"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, player.out);
    EXPECT_EQ(kxtest::countOf(bench.log(), "cmake -S"), 1u) << bench.log();
    EXPECT_EQ(kxtest::countOf(bench.log(), "cmake --build"), 2u) << bench.log();

    // Another option configures again; so does going back to the first ones.
    ASSERT_EQ(bench.run("build.sh", {"-DKX_PCH=OFF"}).status, 0);
    EXPECT_NE(bench.log().find("-DKX_PCH=OFF"), std::string::npos) << bench.log();
    ASSERT_EQ(bench.run("play.sh", {"--version"}).status, 0);
    EXPECT_EQ(kxtest::countOf(bench.log(), "cmake -S"), 3u) << bench.log();
}

// play.sh asks only for the packages that building and playing need, and configures without the tests
// and benchmarks, unless test.sh has configured the folder with them; test.sh asks for the tests' too.
TEST(PlayScript, OnlyWhatPlayingNeedsIsInstalledAndBuilt) {
    const char* testOnly[] = {"libgtest-dev", "libgmock-dev", "libbenchmark-dev", "clang", "lld", "libclang-rt-14-dev",
                              "locales"};
    {
        ScriptBench bench;
        ASSERT_EQ(bench.run("play.sh", {"--version"}).status, 0);
        std::string log = bench.queries() + bench.log();
        std::replace(log.begin(), log.end(), '\n', ' ');
        EXPECT_NE(log.find(" libsdl2-dev "), std::string::npos) << log;
        for (const char* package : testOnly) {
            EXPECT_EQ(log.find(std::string(" ") + package + " "), std::string::npos) << package << "\n" << log;
        }
        EXPECT_NE(log.find("-DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF"), std::string::npos) << log;
    }
    {
        ScriptBench bench;
        ASSERT_EQ(bench.run("setup.sh", {"--tests", "xvfb"}).status, 0);
        std::string log = bench.queries() + " ";
        std::replace(log.begin(), log.end(), '\n', ' ');
        for (const char* package : testOnly) {
            EXPECT_NE(log.find(std::string(" ") + package + " "), std::string::npos) << package << "\n" << log;
        }
        EXPECT_NE(log.find(" xvfb "), std::string::npos) << log;
    }
    {
        // A folder that test.sh configured keeps its tests: play.sh asks for the same options, so
        // nothing configures again.
        ScriptBench bench;
        bench.dir().write("build/CMakeCache.txt", "KX_BUILD_TESTS:BOOL=ON\n");
        ASSERT_EQ(bench.run("play.sh", {"--version"}).status, 0);
        EXPECT_NE(bench.log().find("-DKX_BUILD_TESTS=ON -DKX_BUILD_BENCH=ON"), std::string::npos) << bench.log();
    }
}

// The build steps of build.sh and fuzz.sh run with the allocator's huge-page setting added to the
// user's own tunables; a setting of theirs that already names it stands as they set it.
TEST(BuildScripts, BuildStepsAddHugePageHeapsToTheUsersOwnTunables) {
    struct Case {
        const char* own;  // nullptr: not set
        const char* used;
    };
    const Case cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2"},
        {"glibc.malloc.hugetlb_extra=1", "glibc.malloc.hugetlb_extra=1:glibc.malloc.hugetlb=1"},
    };
    for (const Case& c : cases) {
        for (const std::string script : {"build.sh", "fuzz.sh"}) {
            ScriptBench bench;
            bench.tool("cmake", "echo \"cmake $1 tunables=[${GLIBC_TUNABLES-unset}]\" >> \"$KX_FAKE_LOG\"\n");
            std::vector<std::string> environment = {"KX_FUZZ_BUILD_DIR=" + bench.dir().file("fuzz")};
            std::vector<std::string> unset;
            if (c.own != nullptr) {
                environment.push_back(std::string("GLIBC_TUNABLES=") + c.own);
            } else {
                unset.push_back("GLIBC_TUNABLES");
            }
            const std::vector<std::string> arguments =
                script == "fuzz.sh" ? std::vector<std::string>{"build"} : std::vector<std::string>{};
            const PlayerRun run = bench.run(script, arguments, environment, unset);
            ASSERT_EQ(run.status, 0) << script << "\n" << run.err;
            const std::string expected = std::string("tunables=[") + c.used + "]";
            EXPECT_EQ(kxtest::countOf(bench.log(), expected), 2u)
                << script << " with " << (c.own != nullptr ? c.own : "(unset)") << "\n" << bench.log();
        }
    }
}

// CI's builds name a test compiler (clang++), which only the tests' packages install: a build without
// test or benchmark programs (play.sh's, xtrial.sh's) configures without it, one with them stops at
// once naming it. The real configure step, with a compiler on no path.
TEST(BuildScripts, OnlyABuildWithTestsOrBenchmarksNeedsTheTestCompiler) {
    const struct {
        const char* tests;
        const char* bench;
        bool configures;
    } cases[] = {{"OFF", "OFF", true}, {"ON", "OFF", false}, {"OFF", "ON", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("tests ") + c.tests + ", benchmarks " + c.bench);
        TempDir dir;
        const PlayerRun run = kxtest::runPlayer(
            dir, dir.path(),
            {"-S", KX_SOURCE_DIR, "-B", dir.file("build"), std::string("-DKX_BUILD_TESTS=") + c.tests,
             std::string("-DKX_BUILD_BENCH=") + c.bench, "-DKX_QUICK_TESTS=ON",
             "-DKX_TEST_COMPILER=kx-no-such-clang++"},
            std::chrono::seconds(120), std::string(), {"/bin/bash", "-c", "shift; exec cmake \"$@\"", "cmake"});
        const std::string refusal = "KX_TEST_COMPILER kx-no-such-clang++ is not on the path";
        if (c.configures) {
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_EQ(run.err.find(refusal), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.status, 0) << run.out;
            EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
        }
    }
}

// Where play.sh can tell without SDL that the player would refuse a window (no display named and no
// driver asked for; only empty names; each driver named surely lacking what it reads: x11 DISPLAY,
// unset or a local display without a socket; wayland its socket, or a runtime folder to find it in;
// KMSDRM a card; dummy and evdev OpenGL; a name with other characters than letters and digits), it
// says the player's own line at once and installs and builds nothing. What needs no window, or names
// a driver or display it cannot judge, still builds; the player then refuses or plays.
TEST(PlayScript, AWindowThePlayerWouldRefuseIsRefusedBeforeBuildingWhereTheScriptCanTell) {
    const std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};
    const std::string deadNumber = std::to_string(kxtest::freeXDisplay(400 + static_cast<int>(::getpid() % 500)));
    const std::string dead = ":" + deadNumber;
    TempDir dir;
    dir.write("run/keep.txt", "");
    const std::string run = "XDG_RUNTIME_DIR=" + dir.file("run");
    // A Wayland socket nobody serves, as a compositor that ended leaves it.
    const std::string stale = dir.file("run/wayland-stale");
    ASSERT_TRUE(kxtest::leaveStaleSocket(stale)) << std::strerror(errno);
    std::vector<std::vector<std::string>> refusals = {
        {},
        {run, "SDL_VIDEODRIVER=x11"},
        {run, "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY=wayland-9"},
        {run, "SDL_VIDEODRIVER=x11", "DISPLAY=" + dead},
        {run, "SDL_VIDEODRIVER=X11", "DISPLAY=unix" + dead + ".0"},
        {run, "SDL_VIDEODRIVER=wayland"},
        {"SDL_VIDEODRIVER=wayland"},
        {"SDL_VIDEODRIVER=Wayland", "XDG_RUNTIME_DIR=run"},
        {"SDL_VIDEODRIVER=wayland", "WAYLAND_DISPLAY=" + dir.file("run/no-such-socket")},
        {run, "SDL_VIDEODRIVER=X11,,Wayland"},
        {run, "SDL_VIDEODRIVER=,"},
        {run, "SDL_VIDEODRIVER=,", "DISPLAY=" + dead},
        {run, "SDL_VIDEODRIVER= x11"},
        {run, "SDL_VIDEODRIVER= x11", "DISPLAY=" + dead, "WAYLAND_DISPLAY=no-such-socket"},
        {run, "SDL_VIDEODRIVER=x11, wayland", "DISPLAY=" + dead},
        {run, "SDL_VIDEODRIVER=no-such-driver"},
        {run, "SDL_VIDEODRIVER=dummy"},
        {run, "SDL_VIDEODRIVER=x11,evdev,x11"},
    };
    std::error_code noCards;
    bool cards = false;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", noCards)) {
        cards = cards || entry.path().filename().string().rfind("card", 0) == 0;
    }
    if (!cards) {
        refusals.push_back({run, "SDL_VIDEODRIVER=KMSDRM", "DISPLAY=" + dead});
    }
    const kxtest::XvfbServer x11;
    if (x11.running()) {
        refusals.push_back({run, "SDL_VIDEODRIVER=wayland", "DISPLAY=" + x11.display()});
    }
    for (const auto& environment : refusals) {
        SCOPED_TRACE(::testing::PrintToString(environment));
        std::vector<std::string> launcher = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                             "SDL_VIDEODRIVER", "-u", "XDG_RUNTIME_DIR"};
        launcher.insert(launcher.end(), environment.begin(), environment.end());
        const PlayerRun player = kxtest::runPlayer(dir, dir.path(), {"--frames", "2", KX_GAMES_DIR "/sample"},
                                                   std::chrono::seconds(120), std::string(), launcher);
        ASSERT_EQ(player.status, 2) << player.err;
        ScriptBench bench("ccache");
        const PlayerRun refused = bench.run("play.sh", {"--frames", "2"}, environment, unset);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, player.err);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(bench.log(), "");
    }
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int status;
        const char* out;
    } builds[] = {{{"--version"}, {}, 0, "kxplayer "},
                  {{"--help"}, {"SDL_VIDEODRIVER=x11"}, 0, "Usage: kxplayer"},
                  {{"--headless", "--frames", "2"}, {}, 0, "[kxplayer] starting"},
                  {{"--frames", "2"}, {"SDL_VIDEODRIVER=x11,offscreen"}, 0, "[kxplayer] starting"},
                  // Names, displays and sockets the script cannot judge.
                  {{"--frames", "2"}, {"SDL_VIDEODRIVER=bogus"}, 2, "[kxplayer] starting"},
                  {{"--frames", "2"}, {"SDL_VIDEODRIVER=x11,bogus", "DISPLAY=" + dead}, 2, "[kxplayer] starting"},
                  {{"--frames", "2"}, {"SDL_VIDEODRIVER=x11", "DISPLAY=127.0.0.1" + dead}, 2, "[kxplayer] starting"},
                  {{"--frames", "2"}, {"SDL_VIDEODRIVER=wayland", "WAYLAND_DISPLAY=" + stale}, 2, "[kxplayer] starting"}};
    for (const auto& build : builds) {
        SCOPED_TRACE(::testing::PrintToString(build.arguments) + ::testing::PrintToString(build.environment));
        ScriptBench bench;
        const PlayerRun run = bench.run("play.sh", build.arguments, build.environment,
                                        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        EXPECT_EQ(run.status, build.status) << run.err;
        EXPECT_NE(run.out.find(build.out), std::string::npos) << run.out;
        EXPECT_NE(bench.log().find("cmake --build"), std::string::npos) << bench.log();
    }
}

// The processes that are children of the process's threads, zombies included.
std::vector<std::string> childrenOf(pid_t pid) {
    std::vector<std::string> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::istringstream listed(kxtest::readWholeFile(task.path().string() + "/children"));
        for (std::string child; listed >> child;) {
            children.push_back(child + " " + kxtest::readWholeFile("/proc/" + child + "/comm"));
        }
    }
    return children;
}

// play.sh ends in the player itself, and leaves it no child: a helper the script ran is done with
// and reaped before the exec, even one still running after its output ended (a stand-in sed that
// closes its output and goes on for a second), which would otherwise be the player's unreaped child
// for the whole run.
TEST(PlayScript, ThePlayerStartsWithNoChildOfTheScripts) {
    ScriptBench bench;
    const std::string sed = kxtest::programOnPath("sed");
    ASSERT_FALSE(sed.empty());
    bench.tool("sed", sed + " \"$@\"\nexec >&-\nsleep 1\n");
    TempDir dir;
    kxtest::PlayerProcess player(dir, {"--headless", "--screenshot", "1:" + dir.file("first.png")}, {},
                                 bench.launcher("play.sh"));
    ASSERT_TRUE(player.waitForFile(dir.file("first.png"), std::chrono::seconds(120)))
        << kxtest::readWholeFile(dir.file("err.txt"));
    EXPECT_EQ(kxtest::readWholeFile("/proc/" + std::to_string(player.pid()) + "/comm"), "kxplayer\n");
    EXPECT_EQ(childrenOf(player.pid()), std::vector<std::string>());
    player.signal(SIGTERM);
    const int status = player.wait(std::chrono::seconds(120));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Whether a client connects to the socket now: a server listens there, and answers once it has
// started (its socket's name comes a moment before it listens).
bool listensOn(const std::string& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return connected;
}

// Xvfb started as display :number with the extra arguments; its process id once it listens on its
// socket, or -1 when it ended first (or hung past a bound that only ends a hang: a loaded machine
// starts it many times slower than usual).
pid_t startXvfb(const std::string& xvfb, int number, const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = {xvfb, ":" + std::to_string(number), "-screen", "0", "800x600x24"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    kxtest::ExecArguments command(std::move(arguments));
    const pid_t server = ::fork();
    if (server == 0) {
        command.execOrExit();
    }
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (server > 0 && !listensOn(socket)) {
        if (::waitpid(server, nullptr, WNOHANG) != 0 || std::chrono::steady_clock::now() >= deadline) {
            ::kill(server, SIGKILL);
            ::waitpid(server, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return server;
}

// The real Xvfb and openbox, each start of which through the bench's PATH leaves its process id in
// the bench's log; false when either is not installed.
bool logDisplayStarts(ScriptBench& bench) {
    const std::string xvfb = kxtest::programOnPath("Xvfb");
    const std::string openbox = kxtest::programOnPath("openbox");
    if (xvfb.empty() || openbox.empty()) {
        return false;
    }
    bench.tool("Xvfb", "echo \"started $$\" >> \"$KX_FAKE_LOG\"\nexec " + xvfb + " \"$@\"\n");
    bench.tool("openbox", "echo \"started $$\" >> \"$KX_FAKE_LOG\"\nexec " + openbox + " \"$@\"\n");
    return true;
}

// The process ids the bench's log says were started, in order.
std::vector<pid_t> startedIn(const std::string& log) {
    std::vector<pid_t> started;
    std::istringstream words(log);
    for (std::string word; words >> word;) {
        if (word == "started" && words >> word) {
            started.push_back(static_cast<pid_t>(std::stol(word)));
        }
    }
    return started;
}

// xtrial.sh stops the Xvfb and window manager it started once the player exits, and leaves a display
// it found running alone.
TEST(XTrialScript, StopsTheDisplayItStartedAndLeavesAnotherRunning) {
    const std::string xvfb = kxtest::programOnPath("Xvfb");
    ScriptBench bench;
    // Never skipped: the project's test command installs them, as xtrial.sh does (which asks a
    // display it finds running through xdotool).
    ASSERT_TRUE(logDisplayStarts(bench) && !kxtest::programOnPath("xdotool").empty())
        << "Xvfb, openbox or xdotool is not installed: scripts/test.sh installs them";
    const int own = kxtest::freeXDisplay(200 + static_cast<int>(::getpid() % 600));

    // With no sound output named, on a machine with none, OpenAL's failed probes are not printed: the
    // player plays on the null device and says so once.
    const PlayerRun trial = bench.run("xtrial.sh", {"--frames", "3"}, {"KX_XDISPLAY=" + std::to_string(own)},
                                      {"ALSOFT_DRIVERS", "ALSOFT_CONF"});
    ASSERT_EQ(trial.status, 0) << trial.err;
    if (!std::filesystem::exists("/dev/snd")) {
        EXPECT_EQ(trial.err.find("ALSA lib"), std::string::npos) << trial.err;
        EXPECT_EQ(trial.err.find("AL lib"), std::string::npos) << trial.err;
        EXPECT_EQ(kxtest::countOf(trial.out, "sound plays on OpenAL Soft's null device"), 1u) << trial.out;
    }
    EXPECT_NE(trial.out.find("[kxplayer] starting"), std::string::npos) << trial.out;
    const std::vector<pid_t> started = startedIn(bench.log());
    ASSERT_EQ(started.size(), 2u) << bench.log();
    for (const pid_t pid : started) {
        EXPECT_FALSE(alive(pid)) << pid;
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(own)));

    // A display that runs already is played on and left running.
    const int other = kxtest::freeXDisplay(own + 1);
    const pid_t server = startXvfb(xvfb, other, {});
    ASSERT_GT(server, 0);
    const PlayerRun onOther = bench.run("xtrial.sh", {"--frames", "3"}, {"KX_XDISPLAY=" + std::to_string(other)});
    EXPECT_EQ(onOther.status, 0) << onOther.err;
    EXPECT_EQ(kxtest::countOf(bench.log(), "started"), 2u) << bench.log();
    EXPECT_EQ(::waitpid(server, nullptr, WNOHANG), 0);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
}

// xtrial.sh starts the window manager and the player once the server it started takes connections,
// not once the display's socket is there: here a server whose socket is there two seconds before it
// listens, as a busy machine draws out the moment between the two.
TEST(XTrialScript, PlaysOnceTheServerItStartedTakesConnections) {
    const std::string xvfb = kxtest::programOnPath("Xvfb");
    ASSERT_FALSE(xvfb.empty() || kxtest::programOnPath("openbox").empty() || kxtest::programOnPath("xdotool").empty())
        << "Xvfb, openbox or xdotool is not installed: scripts/test.sh installs them";
    ScriptBench bench;
    const int own = kxtest::freeXDisplay(200 + static_cast<int>(::getpid() % 600));
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(own);
    bench.tool("Xvfb", "mkdir -p /tmp/.X11-unix\n: > /tmp/.X11-unix/X${1#:}\nsleep 2\nexec " + xvfb + " \"$@\"\n");
    const PlayerRun trial = bench.run("xtrial.sh", {"--frames", "3"}, {"KX_XDISPLAY=" + std::to_string(own)});
    EXPECT_EQ(trial.status, 0) << trial.err;
    EXPECT_NE(trial.out.find("[kxplayer] starting"), std::string::npos) << trial.out;
    EXPECT_FALSE(std::filesystem::exists(socket));
    std::filesystem::remove(socket);
}

// A display that refuses this user (one with its own authorisation, as another user's server is) is
// said to be taken, by its server's process, and nothing is built or started there.
TEST(XTrialScript, ADisplayThatRefusesIsSaidTakenByItsServerAndNothingIsBuiltOrStarted) {
    const std::string xvfb = kxtest::programOnPath("Xvfb");
    ASSERT_FALSE(xvfb.empty() || kxtest::programOnPath("xdotool").empty()) << "Xvfb or xdotool is not installed: scripts/test.sh installs them";
    ScriptBench bench;
    const int refusing = kxtest::freeXDisplay(200 + static_cast<int>(::getpid() % 600));
    // An authority file of one cookie for any address of that display.
    std::string cookie = std::string("\xff\xff\0\0\0", 5) + static_cast<char>(std::to_string(refusing).size()) +
                         std::to_string(refusing) + std::string("\0\x12", 2) + "MIT-MAGIC-COOKIE-1" +
                         std::string("\0\x10", 2) + "0123456789abcdef";
    const std::string authority = bench.dir().write("server.auth", cookie);
    const pid_t taken = startXvfb(xvfb, refusing, {"-auth", authority});
    ASSERT_GT(taken, 0);
    const PlayerRun refused = bench.run("xtrial.sh", {"--frames", "3"},
                                        {"KX_XDISPLAY=" + std::to_string(refusing),
                                         "XAUTHORITY=" + bench.dir().file("none.auth")});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("xtrial: display :" + std::to_string(refusing) + " is taken by process " +
                               std::to_string(taken) + " ("),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(bench.log(), "");
    EXPECT_EQ(::waitpid(taken, nullptr, WNOHANG), 0);
    ::kill(taken, SIGTERM);
    ::waitpid(taken, nullptr, 0);
}

// A script run as a terminal runs a job: in a session, and so a process group, of its own, which the
// test signals whole as a terminal signals its foreground group (Ctrl-C, a closed terminal). Its
// output goes to out.txt and err.txt in the output folder; a group still running at the end is killed.
class ScriptSession {
public:
    ScriptSession(const TempDir& output, const std::string& cwd, const std::vector<std::string>& launcher)
        : m_output(output) {
        kxtest::PlayerCommandLine command({}, launcher);
        char* const* argv = command.argv();
        const std::string outPath = output.file("out.txt");
        const std::string errPath = output.file("err.txt");
        m_pid = ::fork();
        if (m_pid == 0) {
            const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (::setsid() < 0 || out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
                ::chdir(cwd.c_str()) != 0) {
                ::_exit(127);
            }
            ::setenv("ALSOFT_DRIVERS", "null", 0);
            ::execv(argv[0], argv);
            ::_exit(127);
        }
    }
    ~ScriptSession() {
        if (m_pid > 0 && !m_done) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ScriptSession(const ScriptSession&) = delete;
    ScriptSession& operator=(const ScriptSession&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t group() const { return m_pid; }

    // Waits until the file exists while the script runs; false when it ended or the time ran out first.
    bool waitForFile(const std::string& path, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(path)) {
                return true;
            }
            if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_done = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void signalGroup(int number) const { ::kill(-m_pid, number); }

    // The script's exit status; -1 when it did not exit by itself, or not within the limit (the
    // group is then killed).
    int wait(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!m_done && std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_done = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!m_done) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_done = true;
            return -1;
        }
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

    // Whether any process of the group runs still (the script itself once waited for is not).
    bool groupAlive() const { return ::kill(-m_pid, 0) == 0 || errno != ESRCH; }

    std::string out() const { return kxtest::readWholeFile(m_output.file("out.txt")); }
    std::string err() const { return kxtest::readWholeFile(m_output.file("err.txt")); }

private:
    const TempDir& m_output;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_done = false;
};

// A generous bound for a run on a loaded machine; the tests wait on events, never on this.
constexpr std::chrono::seconds kScriptLimit(180);

// Ctrl-C (SIGINT) and a closed terminal (SIGHUP) reach the script's whole process group, the player
// with it: the player ends its orderly way and saves the progress, the script exits with its status,
// and nothing it started is left, the display's lock file and socket included.
TEST(XTrialScript, ATerminalsCtrlCOrHangUpEndsThePlayerSavedAndLeavesNothingRunning) {
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        ScriptBench bench;
        ASSERT_TRUE(logDisplayStarts(bench)) << "Xvfb or openbox is not installed: scripts/test.sh installs them";
        const int own = kxtest::freeXDisplay(200 + static_cast<int>(::getpid() % 600));
        const std::string store = bench.dir().file("config/kxplayer/UserDefaults.store");
        TempDir output;
        ScriptSession trial(output, bench.dir().path(),
                            bench.launcher("xtrial.sh", {"KX_XDISPLAY=" + std::to_string(own),
                                                         "XDG_CONFIG_HOME=" + bench.dir().file("config"),
                                                         "XDG_DATA_HOME=" + bench.dir().file("share"),
                                                         "XDG_CACHE_HOME=" + bench.dir().file("cache")}));
        ASSERT_TRUE(trial.started());
        // The progress store is written once the game has loaded it; nothing but an orderly exit
        // writes it again, so it comes back after its removal only from the save at the end.
        ASSERT_TRUE(trial.waitForFile(store, kScriptLimit)) << trial.out() << trial.err();
        ASSERT_TRUE(std::filesystem::remove(store));
        trial.signalGroup(signal);
        EXPECT_EQ(trial.wait(kScriptLimit), 0) << trial.err();
        EXPECT_TRUE(std::filesystem::exists(store)) << trial.out() << trial.err();
        EXPECT_TRUE(kxtest::linesInOrder(trial.out(), {"[KXPSettingsController] - save complete"})) << trial.out();
        EXPECT_EQ(trial.err().find("XIO"), std::string::npos) << trial.err();
        EXPECT_FALSE(trial.groupAlive());
        const std::vector<pid_t> started = startedIn(bench.log());
        EXPECT_EQ(started.size(), 2u) << bench.log();
        for (const pid_t pid : started) {
            EXPECT_FALSE(alive(pid)) << pid;
        }
        EXPECT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(own)));
        EXPECT_FALSE(std::filesystem::exists("/tmp/.X" + std::to_string(own) + "-lock"));
    }
}

// Every wait after a stop is bounded: a player that ignores SIGTERM, and a display server that does
// too, are killed a few seconds after it, and the lock file and socket the server leaves behind are
// removed. The player's status (killed: 128 + 9) is the script's.
TEST(XTrialScript, APlayerOrDisplayThatOutlastsItsStopIsKilledAndTheDisplayCleanedUp) {
    ScriptBench bench;
    const int own = kxtest::freeXDisplay(200 + static_cast<int>(::getpid() % 600));
    const std::string lock = "/tmp/.X" + std::to_string(own) + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(own);
    // A server that takes the display's lock file and socket, says it is ready as an X server does
    // (SIGUSR1 to its parent), answers nothing and ignores SIGTERM; the window manager finds no
    // display there and exits.
    bench.tool("Xvfb", "trap '' TERM\necho \"started $$\" >> \"$KX_FAKE_LOG\"\nmkdir -p /tmp/.X11-unix\n"
                       "printf '%10d\\n' $$ > /tmp/.X${1#:}-lock\n: > /tmp/.X11-unix/X${1#:}\n"
                       "kill -USR1 $PPID\nexec sleep 100000\n");
    // A player that answers --help as the real one and ignores SIGTERM once it plays.
    std::filesystem::remove(bench.dir().file("build/app/kxplayer"));
    bench.tool("kxplayer", "[ \"$1\" = --help ] && exec " KXPLAYER_PATH " --help\ntrap '' TERM\n"
                           ": > \"$KX_FAKE_LOG.playing\"\nexec sleep 100000\n");
    std::filesystem::copy_file(bench.dir().file("bin/kxplayer"), bench.dir().file("build/app/kxplayer"));
    std::filesystem::remove(bench.dir().file("bin/kxplayer"));
    TempDir output;
    ScriptSession trial(output, bench.dir().path(), bench.launcher("xtrial.sh", {"KX_XDISPLAY=" + std::to_string(own)}));
    ASSERT_TRUE(trial.started());
    const bool playing = trial.waitForFile(bench.dir().file("log.txt.playing"), kScriptLimit);
    trial.signalGroup(SIGINT);
    EXPECT_TRUE(playing) << trial.err();
    EXPECT_EQ(trial.wait(kScriptLimit), 128 + SIGKILL) << trial.err();
    EXPECT_FALSE(trial.groupAlive());
    const std::vector<pid_t> started = startedIn(bench.log());
    ASSERT_EQ(started.size(), 1u) << bench.log();
    EXPECT_FALSE(alive(started.front()));
    EXPECT_FALSE(std::filesystem::exists(lock));
    EXPECT_FALSE(std::filesystem::exists(socket));
    // Left by a failed run only.
    if (alive(started.front())) {
        ::kill(started.front(), SIGKILL);
    }
    std::filesystem::remove(lock);
    std::filesystem::remove(socket);
}

} // namespace
