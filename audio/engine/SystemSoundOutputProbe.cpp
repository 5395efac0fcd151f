/*
 * Answers three separate questions about the machine's sound from files and environment variables.
 * Each public method builds its paths afresh, the system ones under m_root, and the helpers count
 * anything missing or unreadable as a no.
 */
#include "audio/engine/SystemSoundOutputProbe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/base/EnvironmentDefault.h"

namespace sg {
namespace experimental {

namespace {

// An empty string stands for a variable that does not count as given, so callers need only test
// empty().
std::string soundVariable(const char* name)
{
    return EnvironmentDefault::given(name) ? std::getenv(name) : std::string();
}

bool soundPathExists(const std::string& path)
{
    // stat follows links, so a dangling link counts as absent; a socket counts as much as a plain
    // file.
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// A line of the cards file starts with the card's number; with none the kernel writes
// "--- no soundcards ---".
bool listsACard(const std::string& cardsFile)
{
    std::ifstream cards(cardsFile);
    for (std::string line; std::getline(cards, line);) {
        // Card numbers may be padded: " 0 [PCH" gives first = 1 and the digit 0, while "--- no
        // soundcards ---" gives a dash.
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first]))) {
            return true;
        }
    }
    return false;
}

// ALSA names a card's playback devices pcmC<card>D<device>p (capture ones end in c).
bool holdsAPlaybackDevice(const std::string& folder)
{
    std::error_code error;
    // With the error_code overloads a missing or unreadable folder ends the loop instead of
    // throwing.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // pcmC0D0p passes; pcmC0D0c and controlC0 do not. The prefix test comes first, so back()
        // never sees an empty name.
        if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') {
            return true;
        }
    }
    return false;
}

} // namespace

SystemSoundOutputProbe::SystemSoundOutputProbe(std::string root) : m_root(std::move(root)) {}

bool SystemSoundOutputProbe::hasSoundCard() const
{
    return listsACard(m_root + "/proc/asound/cards") && holdsAPlaybackDevice(m_root + "/dev/snd");
}

bool SystemSoundOutputProbe::hasSoundServer() const
{
    if (EnvironmentDefault::given("PULSE_SERVER")) {
        return true;
    }
    std::string runtime = soundVariable("XDG_RUNTIME_DIR");
    if (runtime.empty()) {
        runtime = m_root + "/run/user/" + std::to_string(::getuid());
    }
    return soundPathExists(runtime + "/pulse/native") || soundPathExists(runtime + "/pipewire-0");
}

bool SystemSoundOutputProbe::hasSoundConfiguration() const
{
    const std::string home = soundVariable("HOME");
    std::string config = soundVariable("XDG_CONFIG_HOME");
    // With HOME empty too, config stays empty and its check below is skipped, instead of testing
    // /alsoft.conf.
    if (config.empty() && !home.empty()) {
        config = home + "/.config";
    }
    return soundPathExists(m_root + "/etc/asound.conf") ||
           (!home.empty() && (soundPathExists(home + "/.asoundrc") || soundPathExists(home + "/.alsoftrc"))) ||
           (!config.empty() && soundPathExists(config + "/alsoft.conf"));
}

} // namespace experimental
} // namespace sg
