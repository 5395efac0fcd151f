#pragma once

#include <signal.h>

#include <functional>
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
    // Whether the program was asked to stop (its own note of a signal's handler).
    using StopQuery = std::function<bool()>;

    // A child that has not answered within the limit (a library stuck on a server) is killed and
    // counts as no device. With a stop query, the signals named end the wait at once where the query
    // then says so: the child is killed and reaped, and the question counts as stopped. They are
    // blocked while the probe runs outside its wait, so none that comes is missed.
    explicit OpenALOutputProbe(int limitMilliseconds = 5000, StopQuery stopAsked = StopQuery(),
                               const sigset_t* stopSignals = nullptr);

    std::optional<std::string> defaultOutput() const override;
    bool stopped() const override { return m_stopped; }

private:
    int m_limitMilliseconds;
    StopQuery m_stopAsked;
    sigset_t m_stopSignals;
    // Set by the last question (a const one: the answer is the library's, this only says why none).
    mutable bool m_stopped = false;
};

} // namespace experimental
} // namespace sg
