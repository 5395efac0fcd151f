#pragma once

#include <optional>
#include <string>

namespace sg {
namespace experimental {

// The sound library's answer, asked once at start-up, to whether it can open an output device;
// tests give a made-up library, the player the real one (OpenALOutputProbe).
class SoundOutputProbe {
public:
    virtual ~SoundOutputProbe() = default;

    // The name of the device the library opens by default; none where it opens no device, or only
    // its null device.
    virtual std::optional<std::string> defaultOutput() const = 0;
};

} // namespace experimental
} // namespace sg
