#include "app/KeyMap.h"

namespace kx {

int KeyMap::codeForKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return kLetterA + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return kDigit0 + (key - SDLK_0);
    }
    switch (key) {
    case SDLK_UP:
        return kPadUp;
    case SDLK_DOWN:
        return kPadDown;
    case SDLK_LEFT:
        return kPadLeft;
    case SDLK_RIGHT:
        return kPadRight;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
        return kPadCentre;
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
        return kBack;
    default:
        return kNone;
    }
}

int KeyMap::codeForControllerButton(SDL_GameControllerButton button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return kPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return kPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return kPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return kPadRight;
    case SDL_CONTROLLER_BUTTON_A:
        return kButtonA;
    case SDL_CONTROLLER_BUTTON_B:
        return kButtonB;
    case SDL_CONTROLLER_BUTTON_X:
        return kButtonX;
    case SDL_CONTROLLER_BUTTON_Y:
        return kButtonY;
    case SDL_CONTROLLER_BUTTON_START:
        return kButtonStart;
    default:
        return kNone;
    }
}

} // namespace kx
