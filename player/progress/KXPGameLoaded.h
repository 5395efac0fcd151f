#pragma once

// Whether the game description has finished loading: set once by the loading step that ends the
// load. Until then the settings controller's save writes nothing, so the defaults never overwrite
// stored progress, and a stop signal ends the player at once. Set on the main thread; read from any
// thread, a signal handler too.
bool gameLoaded();
void setGameLoaded(bool loaded);
