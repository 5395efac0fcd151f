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
    // The first name that is no driver SDL has; empty when SDL has each.
    std::string firstUnknown() const;
    // Whether a name is listed and each is a driver SDL has that shows a window (x11, wayland,
    // KMSDRM): none of them starts without a display.
    bool onlyWindowDrivers() const;
    // Whether a name is a driver SDL has that shows nothing (SGSDLGLContext::showsNothing).
    bool namesOneThatShowsNothing() const;

private:
    std::string m_value;
    std::vector<std::string> m_names;
};

} // namespace kx
