#include "app/HangupSignal.h"

#include <signal.h>

namespace kx {

namespace {

volatile sig_atomic_t g_received = 0;

void noteHangup(int) {
    g_received = 1;
}

} // namespace

void HangupSignal::catchSignal() {
    struct sigaction current {};
    if (sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction noting {};
    noting.sa_handler = noteHangup;
    sigemptyset(&noting.sa_mask);
    // A read or a write that the signal interrupts goes on as if it had not come.
    noting.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &noting, nullptr);
}

bool HangupSignal::received() {
    return g_received != 0;
}

} // namespace kx
