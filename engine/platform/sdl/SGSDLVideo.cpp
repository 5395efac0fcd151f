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
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (headless && (asked == nullptr || asked[0] == '\0')) {
        // Over the environment's empty value too, which SDL reads as "try every driver".
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else {
        // The environment's value again, over a choice made for an earlier start.
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
}

}  // namespace sg
