#pragma once

#include <string>

#include "audio/engine/SoundOutputProbe.h"

namespace sg {
namespace experimental {

// The machine's sound output as its files show it, without opening any device: a few file checks
// and one read of /proc/asound/cards. The environment (XDG_RUNTIME_DIR, PULSE_SERVER, HOME,
// XDG_CONFIG_HOME) is read at each question.
class SystemSoundOutputProbe : public SoundOutputProbe {
public:
    // root is put before the system's absolute paths (/proc, /dev, /run, /etc): empty for the real
    // machine, a folder laid out as one for tests. Paths from the environment are taken as they are.
    explicit SystemSoundOutputProbe(std::string root = std::string());

    // /proc/asound/cards lists a card and /dev/snd holds a playback device (pcmC*D*p): a container
    // may see the host's cards without their devices.
    bool hasSoundCard() const override;
    // PULSE_SERVER is set, or $XDG_RUNTIME_DIR (/run/user/<uid> when unset) holds pulse/native or
    // pipewire-0. A socket a dead server left counts too: OpenAL then says why it fails.
    bool hasSoundServer() const override;
    // /etc/asound.conf, ~/.asoundrc, ~/.alsoftrc or $XDG_CONFIG_HOME/alsoft.conf (~/.config by
    // default) exists. Debian's /etc/openal/alsoft.conf only comments the defaults and does not count.
    bool hasSoundConfiguration() const override;

private:
    std::string m_root;
};

} // namespace experimental
} // namespace sg
