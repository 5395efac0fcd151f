#pragma once

#include <functional>

#include "app/KeyCodes.h"

namespace kx {

// Hands a key to the runtime. Its engine code goes to the engine's keypad dispatcher, whose
// delegates are the layers listening to the keypad and the input controller made outside a game
// scene, and to the current input controller when the dispatcher does not hold it (a game scene's
// own). Its binding code presses, then releases, the current screen's buttons with that "Keyboard
// Key" through the current controller. One key, one action: the binding code comes first, and a key
// that went down on a button of the screen in front is that button's alone, so neither its press
// nor its release reaches the engine code's pad, highlight or back handling. Between the two parts
// of one key, `interrupted` is asked whether something took the keys (a panel that opened): the
// engine part is then dropped too. A current controller is made first when there is none. Main
// thread only, between frames.
class KeyRouter {
public:
    using Interrupted = std::function<bool()>;

    static void keyDown(const KeyCodes& codes, const Interrupted& interrupted = nullptr);
    static void keyUp(const KeyCodes& codes, const Interrupted& interrupted = nullptr);
    // A held key whose release the game will not hear: what it holds down lets go, with no
    // activation.
    static void keyCancel(const KeyCodes& codes);

private:
    static void deliver(bool down, int code);
    // True when the key's press found a button of the screen in front.
    static bool deliverBinding(bool down, int code);
};

} // namespace kx
