#pragma once

namespace sg {
namespace experimental {

// What the machine offers OpenAL for sound output, asked once at start-up; tests give a made-up
// machine, the player the real one (SystemSoundOutputProbe).
class SoundOutputProbe {
public:
    virtual ~SoundOutputProbe() = default;

    // An ALSA card with a device that plays.
    virtual bool hasSoundCard() const = 0;
    // A PulseAudio or PipeWire server the player could reach.
    virtual bool hasSoundServer() const = 0;
    // A sound configuration someone wrote for ALSA or OpenAL Soft (outside ALSOFT_CONF), which may
    // name an output of its own: a window leaves the choice to it.
    virtual bool hasSoundConfiguration() const = 0;
};

} // namespace experimental
} // namespace sg
