#pragma once

#include <string>
#include <vector>

namespace kx {

// The video drivers that SDL_VIDEODRIVER asks for, read as SDL reads the variable: a comma-separated
// list whose empty names are skipped, each name matched whole (spaces included) and in any case
// against the drivers SDL was built with.
class AskedVideoDrivers {
public:
    // The environment's value as it is now.
    static AskedVideoDrivers fromEnvironment();
    explicit AskedVideoDrivers(const std::string& value);

    // The variable's value; empty when it is unset or empty (SDL then tries its own drivers in turn).
    const std::string& value() const { return m_value; }
    bool asked() const { return !m_value.empty(); }
    // The names listed, empty ones skipped: none for "," alone.
    const std::vector<std::string>& names() const { return m_names; }
    // The names listed, each driver once (as first spelled: a second try lacks the same).
    std::vector<std::string> distinctNames() const;
    // Whether a name is a driver SDL has that shows nothing (SGSDLGLContext::showsNothing).
    bool namesOneThatShowsNothing() const;

    // SDL's name of the video driver that a listed name names, as SDL matches it; empty for one SDL
    // lacks. SDL lists its drivers without starting its video.
    static std::string sdlDriver(const std::string& name);

private:
    std::string m_value;
    std::vector<std::string> m_names;
};

} // namespace kx
