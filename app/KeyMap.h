#pragma once

#include <string>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>

#include "app/KeyCodes.h"

namespace kx {

// The key codes a desktop key or game-controller button produces (KeyCodes). Engine codes: arrows
// and the d-pad for the pad directions, Enter, the keypad's Enter and Space for the pad centre,
// Escape and Backspace for back, letters and digits by their own codes, and the controller's A, B,
// X, Y and Start. Binding codes, the numbering of a game's key bindings: a printable key is its
// upper-case character code, named keys take 0x1000000 and up. A game-controller button has no
// binding code of its own and uses its engine code for both.
class KeyMap {
public:
    static constexpr int kNone = KeyCodes::kNone;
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

    // Both codes of a keyboard key; the one path from a key to the runtime, for real key events and
    // scripted ones alike. Each is kNone when the key has none.
    static KeyCodes codesForKey(SDL_Keycode key);
    // The engine code of a keyboard key; kNone for a key without one.
    static int codeForKey(SDL_Keycode key);
    // The binding code of a keyboard key; kNone for a key without one.
    static int bindingCodeForKey(SDL_Keycode key);
    // The code of a game-controller button; kNone for a button without one.
    static int codeForControllerButton(SDL_GameControllerButton button);
    // A game-controller button's codes: its engine code in both, or neither.
    static KeyCodes codesForControllerButton(SDL_GameControllerButton button);
    // The key SDL knows by that name ("X", "Space", "Return", "Up", "Keypad Enter", "F1", ","),
    // case-insensitively; SDLK_UNKNOWN for a name SDL does not know.
    static SDL_Keycode keyFromName(const std::string& name);
};

} // namespace kx
