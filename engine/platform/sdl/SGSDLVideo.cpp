#include "engine/platform/sdl/SGSDLVideo.h"

#include <SDL2/SDL.h>

#include <cstring>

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

bool SGSDLVideo::drawsOpenGL() const {
    if (!m_started) {
        return false;
    }
    // Asking for a function loads no library: SDL answers "No GL driver has been loaded" where the
    // driver could load one, and "No dynamic GL support in current SDL video driver (...)" where it
    // has none. Any other answer (a library already loaded, other words) counts as one it has: the
    // window's own start then says why it cannot draw.
    SDL_ClearError();
    if (SDL_GL_GetProcAddress("glGetString") != nullptr) {
        return true;
    }
    return std::strncmp(SDL_GetError(), "No dynamic GL support", 21) != 0;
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
