#include "app/StopSignals.h"

namespace kx {

namespace {

constexpr int kStops[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t g_received = 0;

void noteStop(int) {
    g_received = 1;
}

} // namespace

void StopSignals::catchSignals() {
    for (const int number : kStops) {
        struct sigaction current {};
        if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction noting {};
        noting.sa_handler = noteStop;
        sigemptyset(&noting.sa_mask);
        // A read or a write that the signal interrupts goes on as if it had not come.
        noting.sa_flags = SA_RESTART;
        sigaction(number, &noting, nullptr);
    }
}

bool StopSignals::received() {
    return g_received != 0;
}

const sigset_t& StopSignals::signals() {
    static const sigset_t stops = [] {
        sigset_t set;
        sigemptyset(&set);
        for (const int number : kStops) {
            sigaddset(&set, number);
        }
        return set;
    }();
    return stops;
}

} // namespace kx
