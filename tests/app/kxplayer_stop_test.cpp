// A stop (SIGTERM, SIGINT or SIGHUP) while the real player starts ends it at once with status 0,
// wherever the start waits: on a display that takes the connection and never answers, or on an X
// server stopped as the window opens, where a noted stop would wait for ever. Until the game has
// loaded nothing is saved; once it has, a stop takes the orderly way and saves. A launcher that
// blocked every signal before it started the player changes none of it.

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/PlayerProcess.h"
#include "tests/app/PlayerRun.h"
#include "tests/app/WrittenSeen.h"
#include "tests/audio/SilentListener.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

#ifndef KX_GAMES_DIR
#error "KX_GAMES_DIR must name the folder the build writes the sample game to"
#endif

namespace {

using kxtest::Environment;
using kxtest::PlayerProcess;
using kxtest::WrittenSeen;

const std::string kSample = std::string(KX_GAMES_DIR) + "/sample";

// The bound of a wait for the player to reach a point or to end: it only ends a hang and never decides
// a pass; a loaded machine runs the player many times slower.
constexpr std::chrono::seconds kHangGuard(120);

// The line the loading step that ends the load writes once the game's progress is in.
const char* const kLoaded = "loading screens";

const struct {
    const char* name;
    int number;
} kStops[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

// Every signal blocked in this thread while it lives: a player started meanwhile starts with them
// blocked, as from a launcher that blocked them (the mask is kept across fork and exec).
class EverySignalBlocked {
public:
    // Blocks nothing where not blocked.
    explicit EverySignalBlocked(bool blocked) {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, blocked ? &all : nullptr, &m_before);
    }
    ~EverySignalBlocked() { ::pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    EverySignalBlocked(const EverySignalBlocked&) = delete;
    EverySignalBlocked& operator=(const EverySignalBlocked&) = delete;

private:
    sigset_t m_before;
};

// An X server held stopped (SIGSTOP) until this goes.
class HeldStopped {
public:
    explicit HeldStopped(pid_t pid) : m_pid(pid) { ::kill(m_pid, SIGSTOP); }
    ~HeldStopped() { ::kill(m_pid, SIGCONT); }
    HeldStopped(const HeldStopped&) = delete;
    HeldStopped& operator=(const HeldStopped&) = delete;

private:
    pid_t m_pid;
};

bool exitedWith(int status, int code) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// The player's own folders in the test's folder; the progress folder is made only by a save.
Environment ownFolders(const kxtest::TempDir& dir) {
    return {{"XDG_CONFIG_HOME", dir.file("config")},
            {"XDG_DATA_HOME", dir.file("share")},
            {"XDG_CACHE_HOME", dir.file("cache")}};
}

class KxplayerStop : public ::testing::Test {
protected:
    void SetUp() override {
        if (kxtest::readWholeFile(kSample + "/data/data.pkg").empty()) {
            GTEST_SKIP() << "the sample game is not written under " << kSample;
        }
    }
};

TEST_F(KxplayerStop, AStopEndsTheStartAtOnceWhereverItWaits) {
    const kxtest::XvfbServer x11;
    ASSERT_TRUE(x11.running()) << "Xvfb did not start (scripts/setup.sh --tests xvfb installs it)";
    // An X display over TCP on this machine whose server takes each connection and never answers, as
    // a stale forwarded connection does: the first display number whose port is free.
    std::unique_ptr<kxtest::SilentListener> silent;
    int silentNumber = 100;
    for (; silentNumber < 1000; ++silentNumber) {
        silent = std::make_unique<kxtest::SilentListener>(6000 + silentNumber);
        if (silent->port() != 0) {
            break;
        }
    }
    ASSERT_NE(silent->port(), 0) << "no TCP port for a display on 127.0.0.1";
    const std::string silentDisplay = "127.0.0.1:" + std::to_string(silentNumber);
    enum class Wait { SilentDisplay, StoppedServer };
    for (const Wait wait : {Wait::SilentDisplay, Wait::StoppedServer}) {
        for (const bool blocked : {false, true}) {
            for (const auto& stop : kStops) {
                SCOPED_TRACE(std::string(stop.name) +
                             (wait == Wait::SilentDisplay ? " on a display that never answers"
                                                          : " on an X server stopped as the window opens") +
                             (blocked ? ", every signal blocked by the launcher" : ""));
                kxtest::TempDir dir;
                Environment environment = ownFolders(dir);
                environment.insert(environment.end(),
                                   {{"SDL_VIDEODRIVER", "x11"},
                                    {"WAYLAND_DISPLAY", std::nullopt},
                                    {"DISPLAY", wait == Wait::SilentDisplay ? silentDisplay : x11.display()}});
                WrittenSeen folderSaid(dir.file("out.txt"), "[kxplayer] game folder");
                std::unique_ptr<PlayerProcess> player;
                {
                    const EverySignalBlocked launcher(blocked);
                    player = std::make_unique<PlayerProcess>(dir, std::vector<std::string>{"--frames", "100000", kSample},
                                                             environment);
                }
                ASSERT_TRUE(player->started());
                std::unique_ptr<HeldStopped> held;
                if (wait == Wait::SilentDisplay) {
                    // SDL's video start is inside the display library's wait for the server's answer.
                    ASSERT_TRUE(silent->take(kHangGuard)) << "the player never connected";
                } else {
                    // Past SDL's video start and the sound's choice; the window is still to open.
                    ASSERT_TRUE(folderSaid.wait(kHangGuard)) << player->err();
                    held = std::make_unique<HeldStopped>(x11.pid());
                }
                player->signal(stop.number);
                const int status = player->wait(kHangGuard);
                held.reset();
                ASSERT_TRUE(exitedWith(status, 0)) << status << player->err();
                EXPECT_EQ(player->err(), "");
                EXPECT_EQ(player->out().find(kLoaded), std::string::npos) << player->out();
                EXPECT_FALSE(std::filesystem::exists(dir.file("config/kxplayer"))) << "saved";
            }
        }
    }
}

// A stop at a random moment of a headless start, from the first instants to past the game's load:
// it ends the player with status 0 (or, before the player's first line and with nothing blocked, as
// the system ends any program: the stop came before its own code ran), and only a loaded game is
// saved, by the way out.
TEST_F(KxplayerStop, AStopAtAnyMomentOfTheStartSavesOnlyALoadedGame) {
    const std::vector<std::string> arguments = {"--headless", "--frames", "1000000", kSample};
    // How long a start takes here, to the game's load: the moments are drawn across it and a little past.
    std::chrono::nanoseconds startTime{};
    {
        kxtest::TempDir dir;
        WrittenSeen loaded(dir.file("out.txt"), kLoaded);
        const auto started = std::chrono::steady_clock::now();
        PlayerProcess player(dir, arguments, ownFolders(dir));
        ASSERT_TRUE(player.started());
        ASSERT_TRUE(loaded.wait(kHangGuard)) << player.err();
        startTime = std::chrono::steady_clock::now() - started;
        player.signal(SIGTERM);
        EXPECT_TRUE(exitedWith(player.wait(kHangGuard), 0)) << player.err();
        EXPECT_NE(player.out().find("[KXPSettingsController] - save"), std::string::npos) << player.out();
        EXPECT_TRUE(std::filesystem::exists(dir.file("config/kxplayer"))) << "a loaded game was not saved";
    }
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> moments(0, startTime.count() * 5 / 4);
    std::uniform_int_distribution<std::size_t> stops(0, std::size(kStops) - 1);
    // As many runs as spread the moments well on a quick build, fewer where a start is long (a sanitizer
    // build runs it many times slower), so that the test takes about two minutes at the most.
    const auto runs = std::clamp<std::int64_t>(std::chrono::seconds(120) / (startTime * 3 / 4 + std::chrono::seconds(1)), 4, 16);
    for (std::int64_t run = 0; run < runs; ++run) {
        const bool blocked = run % 2 == 1;
        const auto& stop = kStops[stops(random)];
        const std::chrono::nanoseconds moment(moments(random));
        SCOPED_TRACE(std::string(stop.name) + " " + std::to_string(moment.count() / 1000000) + " ms after the start" +
                     (blocked ? ", every signal blocked by the launcher" : ""));
        kxtest::TempDir dir;
        std::unique_ptr<PlayerProcess> player;
        {
            const EverySignalBlocked launcher(blocked);
            player = std::make_unique<PlayerProcess>(dir, arguments, ownFolders(dir));
        }
        ASSERT_TRUE(player->started());
        std::this_thread::sleep_for(moment);
        player->signal(stop.number);
        const int status = player->wait(kHangGuard);
        const std::string log = player->out();
        // One that came while the launcher's mask held it waits for the player's own code.
        const bool ownCodeRan = log.find("[kxplayer] starting") != std::string::npos;
        if (ownCodeRan || blocked) {
            ASSERT_TRUE(exitedWith(status, 0)) << status << player->err();
        } else {
            ASSERT_TRUE(exitedWith(status, 0) || (status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == stop.number))
                << status;
        }
        EXPECT_EQ(player->err(), "");
        const bool loaded = log.find(kLoaded) != std::string::npos;
        const bool saved = std::filesystem::exists(dir.file("config/kxplayer"));
        if (!loaded) {
            EXPECT_FALSE(saved) << "saved before the game loaded\n" << log;
        } else {
            EXPECT_TRUE(saved) << "a loaded game was not saved\n" << log;
        }
    }
}

} // namespace
