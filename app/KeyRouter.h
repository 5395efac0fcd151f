#pragma once

namespace kx {

// Hands a key (a code of KeyMap) to the engine's keypad dispatcher, whose delegates are the layers
// listening to the keypad and the input controller made outside a game scene, and to the current
// input controller when the dispatcher does not hold it (a game scene's own). A current controller
// is made first when there is none. Main thread only, between frames.
class KeyRouter {
public:
    static void keyDown(int code);
    static void keyUp(int code);

private:
    static void deliver(bool down, int code);
};

} // namespace kx
