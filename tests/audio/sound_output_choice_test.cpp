// The player's choice of sound output at start-up: OpenAL Soft's null device headless, and in a
// window where the machine has no sound output, unless the user named a device; at most one line.
// And the real machine's probe, on folders laid out as a machine's.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "audio/engine/AudioOutputDevice.h"
#include "audio/engine/SoundOutputProbe.h"
#include "audio/engine/SystemSoundOutputProbe.h"
#include "tests/support/TempDir.h"

using sg::experimental::AudioOutputDevice;
using sg::experimental::SoundOutputProbe;
using sg::experimental::SystemSoundOutputProbe;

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

struct FakeMachine : SoundOutputProbe {
    bool card = false;
    bool server = false;
    bool configuration = false;
    bool hasSoundCard() const override { return card; }
    bool hasSoundServer() const override { return server; }
    bool hasSoundConfiguration() const override { return configuration; }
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

// card × server × ALSOFT_CONF, headless and in a window, with no ALSOFT_DRIVERS: the device chosen
// (null, or the library's own choice) and the one line said, if any.
TEST(SoundOutputChoice, NullDeviceHeadlessAndInAWindowOnAMachineWithoutSoundOutput) {
    kxtest::TempDir dir;
    const std::string conf = dir.write("alsoft.conf", "[general]\ndrivers = wave\n");
    const struct {
        bool headless;
        bool card;
        bool server;
        Conf conf;
        const char* drivers;
        const char* line;
    } cases[] = {
        // Headless: the null device whatever the machine has, unless a configuration file is named.
        {true, false, false, Conf::Unset, "null", kSilent},
        {true, false, false, Conf::Exists, "(unset)", ""},
        {true, false, false, Conf::Missing, "null", kMissing},
        {true, true, false, Conf::Unset, "null", ""},
        {true, true, false, Conf::Exists, "(unset)", ""},
        {true, true, false, Conf::Missing, "null", kMissing},
        {true, false, true, Conf::Unset, "null", ""},
        {true, false, true, Conf::Exists, "(unset)", ""},
        {true, false, true, Conf::Missing, "null", kMissing},
        {true, true, true, Conf::Unset, "null", ""},
        {true, true, true, Conf::Exists, "(unset)", ""},
        {true, true, true, Conf::Missing, "null", kMissing},
        // A window: the null device only where there is neither card nor server; a missing file
        // names no device, so the library's own choice plays where there is sound.
        {false, false, false, Conf::Unset, "null", kSilent},
        {false, false, false, Conf::Exists, "(unset)", ""},
        {false, false, false, Conf::Missing, "null", kMissing},
        {false, true, false, Conf::Unset, "(unset)", ""},
        {false, true, false, Conf::Exists, "(unset)", ""},
        {false, true, false, Conf::Missing, "(unset)", ""},
        {false, false, true, Conf::Unset, "(unset)", ""},
        {false, false, true, Conf::Exists, "(unset)", ""},
        {false, false, true, Conf::Missing, "(unset)", ""},
        {false, true, true, Conf::Unset, "(unset)", ""},
        {false, true, true, Conf::Exists, "(unset)", ""},
        {false, true, true, Conf::Missing, "(unset)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.headless ? "headless" : "window") + (c.card ? ", card" : ", no card") +
                     (c.server ? ", server" : ", no server") + ", ALSOFT_CONF " +
                     (c.conf == Conf::Unset ? "unset" : c.conf == Conf::Exists ? "exists" : "missing"));
        const ScopedEnvironment environment(
            {{"ALSOFT_DRIVERS", std::nullopt},
             {"ALSOFT_CONF", c.conf == Conf::Unset    ? std::nullopt
                             : c.conf == Conf::Exists ? std::optional<std::string>(conf)
                                                      : std::optional<std::string>("conf/missing.conf")}});
        FakeMachine machine;
        machine.card = c.card;
        machine.server = c.server;
        EXPECT_EQ(AudioOutputDevice::chooseDefaultOutput(c.headless, machine), c.line);
        EXPECT_EQ(driversNow(), c.drivers);
    }
}

// A driver the user named is never overridden, and nothing is said, on any machine, whatever
// ALSOFT_CONF names; an empty value names none.
TEST(SoundOutputChoice, ANamedDriverStandsOnEveryMachine) {
    kxtest::TempDir dir;
    const std::string conf = dir.write("alsoft.conf", "");
    for (const bool headless : {true, false}) {
        for (const int machineBits : {0, 1, 2, 3}) {
            for (const Conf named : {Conf::Unset, Conf::Exists, Conf::Missing}) {
                SCOPED_TRACE(std::to_string(headless) + " machine " + std::to_string(machineBits) + " conf " +
                             std::to_string(static_cast<int>(named)));
                const ScopedEnvironment environment(
                    {{"ALSOFT_DRIVERS", "pulse,alsa"},
                     {"ALSOFT_CONF", named == Conf::Unset    ? std::nullopt
                                     : named == Conf::Exists ? std::optional<std::string>(conf)
                                                             : std::optional<std::string>("conf/missing.conf")}});
                FakeMachine machine;
                machine.card = (machineBits & 1) != 0;
                machine.server = (machineBits & 2) != 0;
                EXPECT_EQ(AudioOutputDevice::chooseDefaultOutput(headless, machine), "");
                EXPECT_EQ(driversNow(), "pulse,alsa");
            }
        }
    }
    const ScopedEnvironment empty({{"ALSOFT_DRIVERS", ""}, {"ALSOFT_CONF", std::nullopt}});
    EXPECT_EQ(AudioOutputDevice::chooseDefaultOutput(false, FakeMachine()), kSilent);
    EXPECT_EQ(driversNow(), "null");
}

// A window leaves the choice to a sound configuration the machine has (an ALSA or OpenAL file,
// which may name an output of its own); headless passes over it.
TEST(SoundOutputChoice, AWindowLeavesTheChoiceToTheMachinesSoundConfiguration) {
    FakeMachine machine;
    machine.configuration = true;
    {
        const ScopedEnvironment environment({{"ALSOFT_DRIVERS", std::nullopt}, {"ALSOFT_CONF", std::nullopt}});
        EXPECT_EQ(AudioOutputDevice::chooseDefaultOutput(false, machine), "");
        EXPECT_EQ(driversNow(), "(unset)");
    }
    const ScopedEnvironment environment({{"ALSOFT_DRIVERS", std::nullopt}, {"ALSOFT_CONF", std::nullopt}});
    EXPECT_EQ(AudioOutputDevice::chooseDefaultOutput(true, machine), kSilent);
    EXPECT_EQ(driversNow(), "null");
}

// The real probe on a folder laid out as a machine: a card needs both its listing and a playback
// device; a server its socket in the runtime folder, or PULSE_SERVER; a configuration one of the
// ALSA or OpenAL files.
TEST(SystemSoundOutputProbe, ReadsTheMachinesCardsServersAndConfiguration) {
    const char* const kNoCards = "--- no soundcards ---\n";
    const char* const kOneCard = " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                                 "                      HDA Intel PCH at 0xf7f10000 irq 32\n";
    const struct {
        const char* name;
        std::optional<std::string> cards;
        std::vector<std::string> files;
        std::map<std::string, std::optional<std::string>> environment;
        bool card;
        bool server;
        bool configuration;
    } cases[] = {
        {"no /proc/asound, no /dev/snd", std::nullopt, {}, {}, false, false, false},
        {"no soundcards", kNoCards, {"dev/snd/timer", "dev/snd/seq"}, {}, false, false, false},
        {"a card and its playback device", kOneCard, {"dev/snd/controlC0", "dev/snd/pcmC0D0p"}, {}, true, false, false},
        {"a card listed, only capture devices", kOneCard, {"dev/snd/controlC0", "dev/snd/pcmC0D0c"}, {}, false, false, false},
        {"a card listed, its devices not there (a container)", kOneCard, {}, {}, false, false, false},
        {"a playback device, no card listed", "", {"dev/snd/pcmC0D0p"}, {}, false, false, false},
        {"PulseAudio's socket", std::nullopt, {"runtime/pulse/native"}, {}, false, true, false},
        {"PipeWire's socket", std::nullopt, {"runtime/pipewire-0"}, {}, false, true, false},
        {"PULSE_SERVER", std::nullopt, {}, {{"PULSE_SERVER", "tcp:localhost"}}, false, true, false},
        {"an empty PULSE_SERVER", std::nullopt, {}, {{"PULSE_SERVER", ""}}, false, false, false},
        {"no XDG_RUNTIME_DIR: the user's runtime folder", std::nullopt,
         {"run/user/" + std::to_string(::getuid()) + "/pulse/native"}, {{"XDG_RUNTIME_DIR", std::nullopt}}, false, true,
         false},
        {"/etc/asound.conf", std::nullopt, {"etc/asound.conf"}, {}, false, false, true},
        {"~/.asoundrc", std::nullopt, {"home/.asoundrc"}, {}, false, false, true},
        {"~/.alsoftrc", std::nullopt, {"home/.alsoftrc"}, {}, false, false, true},
        {"$XDG_CONFIG_HOME/alsoft.conf", std::nullopt, {"config/alsoft.conf"}, {}, false, false, true},
        {"~/.config/alsoft.conf", std::nullopt, {"home/.config/alsoft.conf"}, {{"XDG_CONFIG_HOME", std::nullopt}},
         false, false, true},
        {"Debian's commented /etc/openal/alsoft.conf", std::nullopt, {"etc/openal/alsoft.conf"}, {}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::TempDir root;
        std::filesystem::create_directories(root.file("runtime"));
        if (c.cards) {
            root.write("proc/asound/cards", *c.cards);
        }
        for (const std::string& file : c.files) {
            root.write(file, "");
        }
        std::map<std::string, std::optional<std::string>> variables = {
            {"PULSE_SERVER", std::nullopt},
            {"XDG_RUNTIME_DIR", root.file("runtime")},
            {"HOME", root.file("home")},
            {"XDG_CONFIG_HOME", root.file("config")}};
        for (const auto& [name, value] : c.environment) {
            variables[name] = value;
        }
        const ScopedEnvironment environment(variables);
        const SystemSoundOutputProbe probe(root.path());
        EXPECT_EQ(probe.hasSoundCard(), c.card);
        EXPECT_EQ(probe.hasSoundServer(), c.server);
        EXPECT_EQ(probe.hasSoundConfiguration(), c.configuration);
    }
}

} // namespace
