#include "app/sdl/AskedVideoDrivers.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "engine/platform/sdl/SGSDLGLContext.h"

namespace kx {

namespace {

// SDL's name of the video driver that the name names, as SDL matches it; empty for one SDL lacks.
// SDL lists its drivers without starting its video.
std::string knownDriver(const std::string& name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        if (driver.size() == name.size() && SDL_strncasecmp(driver.c_str(), name.c_str(), name.size()) == 0) {
            return driver;
        }
    }
    return std::string();
}

} // namespace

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
        start = end + 1;
    }
}

std::string AskedVideoDrivers::firstUnknown() const {
    for (const std::string& name : m_names) {
        if (knownDriver(name).empty()) {
            return name;
        }
    }
    return std::string();
}

bool AskedVideoDrivers::onlyWindowDrivers() const {
    for (const std::string& name : m_names) {
        const std::string driver = knownDriver(name);
        if (driver.empty() || sg::SGSDLGLContext::showsNothing(driver)) {
            return false;
        }
    }
    return !m_names.empty();
}

bool AskedVideoDrivers::namesOneThatShowsNothing() const {
    for (const std::string& name : m_names) {
        if (sg::SGSDLGLContext::showsNothing(knownDriver(name))) {
            return true;
        }
    }
    return false;
}

} // namespace kx
