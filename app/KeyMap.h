#pragma once

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>

namespace kx {

// The key codes the runtime's keypad handling knows, and the desktop keys and game-controller
// buttons that produce them: arrows and the d-pad for the pad directions, Enter, the keypad's Enter
// and Space for the pad centre, Escape and Backspace for back, letters and digits by their own codes,
// and the controller's A, B, X, Y and Start.
class KeyMap {
public:
    static constexpr int kNone = -1;
    static constexpr int kBack = 4;
    static constexpr int kDigit0 = 7;
    static constexpr int kPadUp = 19;
    static constexpr int kPadDown = 20;
    static constexpr int kPadLeft = 21;
    static constexpr int kPadRight = 22;
    static constexpr int kPadCentre = 23;
    static constexpr int kLetterA = 29;
    static constexpr int kButtonA = 96;
    static constexpr int kButtonB = 97;
    static constexpr int kButtonX = 99;
    static constexpr int kButtonY = 100;
    static constexpr int kButtonStart = 108;

    // The code of a keyboard key; kNone for a key without one.
    static int codeForKey(SDL_Keycode key);
    // The code of a game-controller button; kNone for a button without one.
    static int codeForControllerButton(SDL_GameControllerButton button);
};

} // namespace kx
