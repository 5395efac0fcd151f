#pragma once

#include "app/KeyCodes.h"

namespace kx {

// Hands a key to the runtime. Its engine code goes to the engine's keypad dispatcher, whose
// delegates are the layers listening to the keypad and the input controller made outside a game
// scene, and to the current input controller when the dispatcher does not hold it (a game scene's
// own). Its binding code presses, then releases, the current screen's buttons with that "Keyboard
// Key" through the current controller; on the way up they are released before the engine code's
// back and highlight handling, as a key's buttons come first. A current controller is made first
// when there is none. Main thread only, between frames.
class KeyRouter {
public:
    static void keyDown(const KeyCodes& codes);
    static void keyUp(const KeyCodes& codes);
    // A held key whose release the game will not hear: what it holds down lets go, with no
    // activation.
    static void keyCancel(const KeyCodes& codes);

private:
    static void deliver(bool down, int code);
    static void deliverBinding(bool down, int code);
};

} // namespace kx
