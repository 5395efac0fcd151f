#pragma once

#include <functional>
#include <string>

#include "app/AlertDialog.h"

struct SDL_Window;

namespace kx {

// The alert dialog as SDL's message box, modal to the player's window when there is one. Return
// answers the other button, Escape the cancel button.
class SDLAlertDialog : public AlertDialog {
public:
    // parent gives the window at the time the dialog opens (null: a dialog of its own).
    explicit SDLAlertDialog(std::function<SDL_Window*()> parent);

    int run(const std::string& title, const std::string& message, const std::string& cancelButton,
            const std::string& otherButton) override;

private:
    std::function<SDL_Window*()> m_parent;
};

} // namespace kx
