/*
 * Shows a blocking two-button message box through SDL and reduces its outcome to 1 for the other
 * button and 0 for everything else, a box that could not be shown included.
 */
#include "app/sdl/SDLAlertDialog.h"

#include <SDL2/SDL.h>

#include <utility>

#include "description/store/PlayerLog.h"

namespace kx {

SDLAlertDialog::SDLAlertDialog(std::function<SDL_Window*()> parent) : m_parent(std::move(parent)) {}

int SDLAlertDialog::run(const std::string& title, const std::string& message, const std::string& cancelButton,
                        const std::string& otherButton) {
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, cancelButton.c_str()},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, otherButton.c_str()},
    };
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_WARNING;
    data.window = m_parent ? m_parent() : nullptr;
    data.title = title.c_str();
    data.message = message.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    // Matches neither button's id, so a box closed without a choice ends as 0, the same answer as
    // cancel.
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
        playerLog("[kxplayer] cannot show the alert dialog: %s", SDL_GetError());
        return 0;
    }
    return chosen == 1 ? 1 : 0;
}

} // namespace kx
