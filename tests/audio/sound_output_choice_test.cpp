// The player's choice of sound output at start-up: OpenAL Soft's null device headless, and in a
// window where the sound library opens no output device, unless the user named a device; at most
// one line. And the real library's answer, against a sound server the test starts or none.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/AudioOutputDevice.h"
#include "audio/engine/SoundOutputProbe.h"
#include "audio/engine/OpenALOutputProbe.h"
#include "tests/audio/MuteSoundServer.h"
#include "tests/audio/PulseServer.h"
#include "tests/audio/SilentListener.h"
#include "tests/support/TempDir.h"

// Under ThreadSanitizer: the probe's child, forked while this program runs threads, starts the
// library's threads; the sanitizer would end such a child at its first thread, so the library never
// answers. Other builds never read this.
extern "C" const char* __tsan_default_options() {
    return "die_after_fork=0";
}

using sg::experimental::AudioOutputDevice;
using sg::experimental::SoundOutputProbe;
using sg::experimental::OpenALOutputProbe;

namespace {

// Sets variables for one test and puts the values before back when it goes (nullopt: unset).
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name.c_str());
            m_before[name] = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
            put(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_before) {
            put(name, value);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    static void put(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_before;
};

// A library that opens the one device named, or none; it counts the questions.
struct FakeLibrary : SoundOutputProbe {
    std::optional<std::string> device;
    mutable int asked = 0;
    std::optional<std::string> defaultOutput() const override {
        ++asked;
        return device;
    }
};

std::string driversNow() {
    const char* value = std::getenv("ALSOFT_DRIVERS");
    return value != nullptr ? value : "(unset)";
}

const char* const kSilent = "no sound card or sound server found: sound plays on OpenAL Soft's null device";
const char* const kMissing =
    "ALSOFT_CONF=conf/missing.conf is no file the player can read (No such file or directory): sound plays "
    "on the null device";

enum class Conf { Unset, Exists, Missing };

// Headless or a window × the library's answer (no device, one) × ALSOFT_CONF, with no
// ALSOFT_DRIVERS: the device chosen (null, or the library's own choice), the one line said, if any,
// and whether the library was asked (only a window with nothing chosen asks it, once).
TEST(SoundOutputChoice, NullDeviceHeadlessAndInAWindowWhereTheLibraryOpensNoDevice) {
    kxtest::TempDir dir;
    const std::string conf = dir.write("alsoft.conf", "[general]\ndrivers = wave\n");
    const struct {
        bool headless;
        bool device;
        Conf conf;
        const char* drivers;
        const char* line;
        int asked;
    } cases[] = {
        // Headless: the null device whatever the library has, unless a configuration file is named.
        {true, false, Conf::Unset, "null", "", 0},
        {true, true, Conf::Unset, "null", "", 0},
        {true, false, Conf::Exists, "(unset)", "", 0},
        {true, true, Conf::Exists, "(unset)", "", 0},
        {true, false, Conf::Missing, "null", kMissing, 0},
        {true, true, Conf::Missing, "null", kMissing, 0},
        // A window: the null device only where the library opens none; a missing file names no
        // device, so the library's own choice plays where it opens one.
        {false, false, Conf::Unset, "null", kSilent, 1},
        {false, true, Conf::Unset, "(unset)", "", 1},
        {false, false, Conf::Exists, "(unset)", "", 0},
        {false, true, Conf::Exists, "(unset)", "", 0},
        {false, false, Conf::Missing, "null", kMissing, 1},
        {false, true, Conf::Missing, "(unset)", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.headless ? "headless" : "window") + (c.device ? ", a device" : ", no device") +
                     ", ALSOFT_CONF " +
                     (c.conf == Conf::Unset ? "unset" : c.conf == Conf::Exists ? "exists" : "missing"));
        const ScopedEnvironment environment(
            {{"ALSOFT_DRIVERS", std::nullopt},
             {"ALSOFT_CONF", c.conf == Conf::Unset    ? std::nullopt
                             : c.conf == Conf::Exists ? std::optional<std::string>(conf)
                                                      : std::optional<std::string>("conf/missing.conf")}});
        FakeLibrary library;
        if (c.device) {
            library.device = "Built-in Audio Analog Stereo";
        }
        EXPECT_EQ(AudioOutputDevice::chooseDefaultOutput(c.headless, library), c.line);
        EXPECT_EQ(driversNow(), c.drivers);
        EXPECT_EQ(library.asked, c.asked);
    }
}

// A driver the user named is never overridden, the library is not asked, and nothing is said,
// whatever ALSOFT_CONF names; an empty value names none.
TEST(SoundOutputChoice, ANamedDriverStandsWhateverTheLibraryHas) {
    kxtest::TempDir dir;
    const std::string conf = dir.write("alsoft.conf", "");
    for (const bool headless : {true, false}) {
        for (const bool device : {false, true}) {
            for (const Conf named : {Conf::Unset, Conf::Exists, Conf::Missing}) {
                SCOPED_TRACE(std::to_string(headless) + " device " + std::to_string(device) + " conf " +
                             std::to_string(static_cast<int>(named)));
                const ScopedEnvironment environment(
                    {{"ALSOFT_DRIVERS", "pulse,alsa"},
                     {"ALSOFT_CONF", named == Conf::Unset    ? std::nullopt
                                     : named == Conf::Exists ? std::optional<std::string>(conf)
                                                             : std::optional<std::string>("conf/missing.conf")}});
                FakeLibrary library;
                if (device) {
                    library.device = "PulseAudio Default";
                }
                EXPECT_EQ(AudioOutputDevice::chooseDefaultOutput(headless, library), "");
                EXPECT_EQ(driversNow(), "pulse,alsa");
                EXPECT_EQ(library.asked, 0);
            }
        }
    }
    const ScopedEnvironment empty({{"ALSOFT_DRIVERS", ""}, {"ALSOFT_CONF", std::nullopt}});
    EXPECT_EQ(AudioOutputDevice::chooseDefaultOutput(false, FakeLibrary()), kSilent);
    EXPECT_EQ(driversNow(), "null");
}

// The real library, asked in a child process, on this machine: it opens the null sink of a server
// the test starts, by the sink's name, and no device where nothing answers: no server at the address
// named, a socket the server left behind, a configuration whose drivers end with the null device,
// and a server that takes the connection and never answers (the library would wait on it for good:
// the child is given up after its limit). ALSA's only device is a card that is not there, so a sound
// card of the machine the test runs on does not answer either. This process never touches the
// library, so each question starts it afresh.
TEST(OpenALOutputProbe, TheLibraryOpensTheServersSinkAndNothingWhereNothingAnswers) {
    kxtest::TempDir dir;
    const std::string alsa = dir.write("asound.conf", "pcm.!default { type hw card 31 }\nctl.!default { type hw card 31 }\n");
    kxtest::PulseServer server(kxtest::PulseServer::Where::Socket);
    ASSERT_TRUE(server.running()) << "no PulseAudio server (scripts/setup.sh --tests installs it): " << server.log();
    const kxtest::SilentListener hanging;
    ASSERT_NE(hanging.port(), 0);
    const std::map<std::string, std::optional<std::string>> machine = {
        {"ALSOFT_DRIVERS", std::nullopt},          {"ALSOFT_CONF", std::nullopt},
        {"ALSA_CONFIG_PATH", alsa},                {"HOME", dir.file("home")},
        {"XDG_RUNTIME_DIR", dir.file("runtime")},  {"XDG_CONFIG_HOME", dir.file("config")},
        {"PULSE_RUNTIME_PATH", std::nullopt},      {"PULSE_CLIENTCONFIG", std::nullopt}};
    // A library that answers does so well within its limit, however slow the machine (a child forked
    // from a program under ThreadSanitizer starts slowly); one that never answers is given up after a
    // second.
    const OpenALOutputProbe library(30000);
    const OpenALOutputProbe impatient(1000);
    const ScopedEnvironment environment(machine);
    const struct {
        const char* name;
        std::string server;
        const char* configuration;
        const OpenALOutputProbe& probe;
        std::optional<std::string> device;
    } cases[] = {
        {"the server", server.address(), nullptr, library, std::string(kxtest::PulseServer::kSinkDescription)},
        {"no server there", "unix:" + dir.file("nobody/native"), nullptr, library, std::nullopt},
        {"no server, drivers ending with null", "unix:" + dir.file("nobody/native"), "[general]\ndrivers = pulse,null\n",
         library, std::nullopt},
        {"a server that never answers", "tcp:127.0.0.1:" + std::to_string(hanging.port()), nullptr, impatient,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file("config/alsoft.conf"));
        if (c.configuration != nullptr) {
            dir.write("config/alsoft.conf", c.configuration);
        }
        const ScopedEnvironment named({{"PULSE_SERVER", c.server}});
        // Bounded however the child behaves: a question that never ends is left to the program's end.
        // For the silent server the bound is well under the half minute that the library itself waits
        // before it gives up, and far over the probe's limit, which the child is killed at.
        auto asked = std::make_shared<std::promise<std::optional<std::string>>>();
        std::thread([probe = c.probe, asked] { asked->set_value(probe.defaultOutput()); }).detach();
        auto answer = asked->get_future();
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(&c.probe == &library ? 60 : 20)), std::future_status::ready);
        EXPECT_EQ(answer.get(), c.device);
    }
    server.crash();
    ASSERT_TRUE(std::filesystem::exists(server.folder() + "/native"));
    const ScopedEnvironment stale({{"PULSE_SERVER", server.address()}});
    EXPECT_EQ(library.defaultOutput(), std::nullopt);
}

// Gives a signal a handler for one test and puts the one before back when it goes.
class ScopedSignalAction {
public:
    ScopedSignalAction(int number, void (*handler)(int)) : m_number(number) {
        struct sigaction action {};
        action.sa_handler = handler;
        ::sigaction(number, &action, &m_before);
    }
    ~ScopedSignalAction() { ::sigaction(m_number, &m_before, nullptr); }
    ScopedSignalAction(const ScopedSignalAction&) = delete;
    ScopedSignalAction& operator=(const ScopedSignalAction&) = delete;

private:
    int m_number;
    struct sigaction m_before {};
};

// The signals of a set of a process's status (/proc/<pid>/status: SigBlk, SigIgn, SigCgt) that a
// program can change, by number; "no such process" where it cannot be read. The C library's own
// signals, between the classic ones and SIGRTMIN, have its handlers in every process.
std::vector<std::string> signalsIn(pid_t pid, const std::string& set) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(set + ":\t", 0) == 0) {
            const unsigned long long bits = std::stoull(line.substr(set.size() + 2), nullptr, 16);
            std::vector<std::string> numbers;
            for (int number = 1; number <= 64; ++number) {
                if ((bits >> (number - 1) & 1) != 0 && (number < 32 || number >= SIGRTMIN)) {
                    numbers.push_back(std::to_string(number));
                }
            }
            return numbers;
        }
    }
    return {"no such process"};
}

// The child that asks the library takes every signal at its default, none blocked, as a program
// started afresh, whatever the asking program had: signals blocked in the thread that asks, SIGPIPE
// ignored and a signal caught, as the player has them. Its
// state is read while it waits inside the library's question, on a server that takes its connection
// and never answers: it reset its signals before it asked. The server's hang-up then ends the question
// with no device.
TEST(OpenALOutputProbe, TheChildTakesEverySignalAtItsDefaultWithNoneBlocked) {
    kxtest::TempDir dir;
    kxtest::MuteSoundServer server;
    ASSERT_FALSE(server.address().empty());
    const ScopedEnvironment environment(
        {{"ALSOFT_DRIVERS", "pulse"},                {"ALSOFT_CONF", std::nullopt},
         {"PULSE_SERVER", server.address()},         {"HOME", dir.file("home")},
         {"XDG_RUNTIME_DIR", dir.file("runtime")},   {"XDG_CONFIG_HOME", dir.file("config")},
         {"PULSE_RUNTIME_PATH", std::nullopt},       {"PULSE_CLIENTCONFIG", std::nullopt}});
    const ScopedSignalAction ignored(SIGPIPE, SIG_IGN);
    const ScopedSignalAction caught(SIGUSR1, [](int) {});
    sigset_t stops;
    sigemptyset(&stops);
    for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&stops, stop);
    }
    const OpenALOutputProbe probe(60000);
    auto asked = std::make_shared<std::promise<std::optional<std::string>>>();
    std::thread([probe, asked, stops] {
        ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
        asked->set_value(probe.defaultOutput());
    }).detach();
    const pid_t child = server.connectedWithin(std::chrono::seconds(60));
    ASSERT_GT(child, 0) << "the library never connected";
    EXPECT_NE(child, ::getpid());
    for (const char* set : {"SigBlk", "SigIgn", "SigCgt"}) {
        EXPECT_EQ(signalsIn(child, set), std::vector<std::string>()) << set;
    }
    server.hangUp();
    auto answer = asked->get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(answer.get(), std::nullopt);
}

} // namespace
