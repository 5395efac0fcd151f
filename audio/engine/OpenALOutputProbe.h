#pragma once

#include <optional>
#include <string>

#include "audio/engine/SoundOutputProbe.h"

namespace sg {
namespace experimental {

// Asks OpenAL Soft itself, in a short-lived child process, to open its default device: the library
// fixes its drivers and configuration at its first use, so this process's first use stays ahead and
// can still be sent to the null device. The child's output (the library's and its backends' error
// lines) goes nowhere. Call it while the program has one thread.
// The child belongs to the program: it dies with it (a parent-death signal, even where the program
// is killed outright), holds none of its open files (its display connection, pipes, sockets), and
// takes every signal at its default, unblocked.
class OpenALOutputProbe : public SoundOutputProbe {
public:
    // A child that has not answered within the limit (a library stuck on a server) is killed and
    // counts as no device.
    explicit OpenALOutputProbe(int limitMilliseconds = 5000);

    std::optional<std::string> defaultOutput() const override;

private:
    int m_limitMilliseconds;
};

} // namespace experimental
} // namespace sg
