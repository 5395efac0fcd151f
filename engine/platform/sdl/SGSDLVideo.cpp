#include "engine/platform/sdl/SGSDLVideo.h"

#include <SDL2/SDL.h>

namespace sg {

SGSDLVideo::SGSDLVideo(bool headless) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        chooseDriver(headless);
    }
    m_started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const char* driver = m_started ? SDL_GetCurrentVideoDriver() : nullptr;
    m_driver = driver != nullptr ? driver : "";
}

SGSDLVideo::~SGSDLVideo() {
    if (m_started) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void SGSDLVideo::chooseDriver(bool headless) {
    // Set over the environment's value, which SDL would read first: the same names where it gives
    // some, and for none (unset or empty), "offscreen" headless or else an empty list, which SDL reads
    // as "try every driver in its own order".
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const char* names = asked != nullptr && asked[0] != '\0' ? asked : headless ? "offscreen" : "";
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, names, SDL_HINT_OVERRIDE);
}

}  // namespace sg
