#pragma once

// Whether the game description has finished loading: set once by the loading step that ends the
// load. Until then the settings controller's save writes nothing, so the defaults never overwrite
// stored progress. Main thread only.
bool gameLoaded();
void setGameLoaded(bool loaded);
