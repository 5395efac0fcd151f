#pragma once

#include <map>

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include "app/KeyCodes.h"

namespace kx {

// The game controllers plugged in, through SDL's game-controller API: each one is opened when SDL
// reports it (those present at start-up are reported too) and closed when it is unplugged. Its
// buttons become key codes (KeyMap): engine codes only, which also stand for the binding code.
// Main thread only.
class SDLGamepads {
public:
    SDLGamepads() = default;
    // Closes every open controller.
    ~SDLGamepads();

    // Starts SDL's game-controller subsystem; false (with SDL's error logged) when that fails, and
    // then controllers are not read.
    bool start();
    // Handles a device or button event of a controller: true with the key codes and whether it
    // went down when a button with a code changed, false for anything else.
    bool handle(const SDL_Event& event, KeyCodes& codes, bool& down);
    int openCount() const { return static_cast<int>(m_open.size()); }

private:
    SDLGamepads(const SDLGamepads&) = delete;
    SDLGamepads& operator=(const SDLGamepads&) = delete;

    bool m_started = false;
    // By joystick instance id.
    std::map<SDL_JoystickID, SDL_GameController*> m_open;
};

} // namespace kx
