/*
 * Keeps a table of open controllers in step with SDL's device events and turns button events into
 * key codes. start brings up the subsystem, and handle then takes its events one at a time: an
 * added device enters m_open, a removed one leaves it. Only button events can make handle return
 * true.
 */
#include "app/sdl/SDLGamepads.h"

#include <SDL2/SDL.h>

#include "app/KeyMap.h"
#include "description/store/PlayerLog.h"

namespace kx {

SDLGamepads::~SDLGamepads() {
    // The controllers are closed while the subsystem still runs, as quitting it first would leave
    // these pointers dangling.
    for (auto& entry : m_open) {
        SDL_GameControllerClose(entry.second);
    }
    m_open.clear();
    // SDL counts the starts of a subsystem, so quitting without a successful start could end one
    // that other code holds.
    if (m_started) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

bool SDLGamepads::start() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        playerLog("[kxplayer] game controllers are not read: %s", SDL_GetError());
        return false;
    }
    m_started = true;
    return true;
}

bool SDLGamepads::handle(const SDL_Event& event, KeyCodes& codes, bool& down) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // The event names the device by its index; it is known by its instance id afterwards.
        SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
        if (controller == nullptr) {
            playerLog("[kxplayer] cannot open game controller %d: %s", event.cdevice.which, SDL_GetError());
            return false;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (m_open.count(id) != 0) {
            SDL_GameControllerClose(controller); // already open: SDL counts the opens
            return false;
        }
        m_open[id] = controller;
        const char* name = SDL_GameControllerName(controller);
        playerLog("[kxplayer] game controller connected: %s", name != nullptr ? name : "(unnamed)");
        return false;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        // Here the event carries the instance id, not the index an added event has, so it is the
        // map's key as it stands. An id not in the map is ignored.
        const auto found = m_open.find(event.cdevice.which);
        if (found != m_open.end()) {
            SDL_GameControllerClose(found->second);
            m_open.erase(found);
            playerLog("[kxplayer] game controller disconnected");
        }
        return false;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // codes and down are overwritten even when the result is false, so they mean something
        // only on true.
        codes = KeyMap::codesForControllerButton(static_cast<SDL_GameControllerButton>(event.cbutton.button));
        down = event.type == SDL_CONTROLLERBUTTONDOWN;
        return codes.any() && m_open.count(event.cbutton.which) != 0;
    default:
        return false;
    }
}

} // namespace kx
