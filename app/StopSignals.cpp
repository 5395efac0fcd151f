#include "app/StopSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "player/progress/KXPGameLoaded.h"

namespace kx {

namespace {

constexpr int kStops[] = {SIGTERM, SIGINT, SIGHUP};

// Set by the handler on whichever thread takes the signal: lock-free, so safe there.
std::atomic<bool> g_received{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onStop(int) {
    if (!gameLoaded()) {
        // Nothing to save yet: the process ends as it stands, its children with it (each dies with
        // its parent).
        ::_exit(0);
    }
    g_received.store(true);
}

} // namespace

void StopSignals::catchSignals() {
    for (const int number : kStops) {
        struct sigaction current {};
        if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction taking {};
        taking.sa_handler = onStop;
        sigemptyset(&taking.sa_mask);
        // Once noted, a read or a write that the signal interrupts goes on as if it had not come.
        taking.sa_flags = SA_RESTART;
        sigaction(number, &taking, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool StopSignals::received() {
    return g_received.load();
}

} // namespace kx
