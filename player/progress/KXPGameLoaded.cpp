#include "player/progress/KXPGameLoaded.h"

namespace {

bool g_gameLoaded = false;

} // namespace

bool gameLoaded()
{
    return g_gameLoaded;
}

void setGameLoaded(bool loaded)
{
    g_gameLoaded = loaded;
}
