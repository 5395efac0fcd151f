/*
 * Answers two questions about the host and keeps no state: the message locale comes from
 * environment variables, the drawable size from SDL, and both methods report absence through their
 * result.
 */
#include "engine/platform/SGDeviceInfo.h"

#include <cstdlib>

#include <SDL2/SDL.h>

namespace sg {

std::string SGDeviceInfo::preferredLanguage() {
    static const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return std::string();
}

bool SGDeviceInfo::currentDrawableSize(float& width, float& height) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return false;
    }
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (window == nullptr) {
        return false;
    }
    int w = 0;
    int h = 0;
    // Drawable size is in pixels, which on high-density displays can exceed the window's own size
    // units.
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w <= 0 || h <= 0) {
        return false;
    }
    width = static_cast<float>(w);
    height = static_cast<float>(h);
    return true;
}

} // namespace sg
