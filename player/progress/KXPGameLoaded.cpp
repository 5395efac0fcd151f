#include "player/progress/KXPGameLoaded.h"

#include <atomic>

namespace {

// Lock-free, so that a signal handler may read it.
std::atomic<bool> g_gameLoaded{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

bool gameLoaded()
{
    return g_gameLoaded.load();
}

void setGameLoaded(bool loaded)
{
    g_gameLoaded.store(loaded);
}
