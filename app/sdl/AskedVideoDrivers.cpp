/*
 * Splits the value of SDL_VIDEODRIVER into names once, at construction, and answers questions
 * about them by matching them against SDL's list at each call. The names stay as spelled.
 * sdlDriver turns one into SDL's own spelling wherever drivers are compared, so "X11" and "x11"
 * count as one.
 */
#include "app/sdl/AskedVideoDrivers.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/platform/sdl/SGSDLGLContext.h"

namespace kx {

std::string AskedVideoDrivers::sdlDriver(const std::string& name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        // The comparison covers only name.size() characters, so without the size check "x1" would
        // match "x11".
        if (driver.size() == name.size() && SDL_strncasecmp(driver.c_str(), name.c_str(), name.size()) == 0) {
            return driver;
        }
    }
    return std::string();
}

AskedVideoDrivers AskedVideoDrivers::fromEnvironment() {
    const char* value = std::getenv("SDL_VIDEODRIVER");
    return AskedVideoDrivers(value != nullptr ? value : "");
}

AskedVideoDrivers::AskedVideoDrivers(const std::string& value) : m_value(value) {
    std::size_t start = 0;
    while (!m_value.empty() && start <= m_value.size()) {
        const std::size_t comma = m_value.find(',', start);
        const std::size_t end = comma == std::string::npos ? m_value.size() : comma;
        if (end > start) {
            m_names.push_back(m_value.substr(start, end - start));
        }
        // Steps past the comma. For "," alone, start goes 0, 1, 2: both pieces are empty and no
        // name is stored.
        start = end + 1;
    }
}

std::vector<std::string> AskedVideoDrivers::distinctNames() const {
    std::vector<std::string> distinct;
    std::vector<std::string> drivers;
    for (const std::string& name : m_names) {
        // A name SDL lacks stands for itself.
        const std::string driver = sdlDriver(name);
        // "x11,X11,foo" gives the keys x11, x11 and ?foo, so x11 and foo are kept.
        const std::string key = driver.empty() ? "?" + name : driver;
        if (std::find(drivers.begin(), drivers.end(), key) == drivers.end()) {
            drivers.push_back(key);
            distinct.push_back(name);
        }
    }
    return distinct;
}

bool AskedVideoDrivers::namesOneThatShowsNothing() const {
    for (const std::string& name : m_names) {
        if (sg::SGSDLGLContext::showsNothing(sdlDriver(name))) {
            return true;
        }
    }
    return false;
}

} // namespace kx
