#pragma once

#include <functional>

#include "app/KeyCodes.h"
#include "engine/menus/SGPressRecord.h"

namespace kx {

// Hands a key to the runtime. Every key that goes down is recorded in the press record with the
// screen in front, as one press held until it comes up. Its binding code presses the current
// screen's buttons with that "Keyboard Key" through the current controller, as that press; its
// engine code goes to the engine's keypad dispatcher, whose delegates are the layers listening to
// the keypad and the input controller made outside a game scene, and to the current input
// controller when the dispatcher does not hold it (a game scene's own). One key, one action: the
// binding code comes first, and a key that went down on a button of the screen in front is that
// button's alone, so neither its press nor its release reaches the engine code's pad, highlight or
// back handling. Whether a release acts is decided here, once, before any screen or controller
// sees it: a press is heard when the current controller takes keys as it goes down (the record
// keeps who heard it), and its release acts only for that controller, still current and taking
// keys, on the screen the press went down on. Any other heard release only lets go of what the
// press holds (a pad direction) and activates, moves, presses and goes back nowhere; an unheard one
// does nothing at all. A button that other holders (a finger, another key) still
// hold acts at the last one's release, not at this one's. A press key holds the highlighted button
// as its own hold, which ends with the key however its release goes. Between the two parts of one key,
// `interrupted` is asked whether something took the keys (a panel that opened): the engine part is
// then dropped too (a release only lets go of what the key holds). A
// current controller is made first when there is none. Main thread only, between frames.
class KeyRouter {
public:
    using Interrupted = std::function<bool()>;

    static void keyDown(const KeyCodes& codes, const Interrupted& interrupted = nullptr);
    static void keyUp(const KeyCodes& codes, const Interrupted& interrupted = nullptr);
    // A held key whose release the game will not hear: what it holds down lets go, with no
    // activation.
    static void keyCancel(const KeyCodes& codes);

    // A key's holder in the press record, and back.
    static sg::SGPressRecord::Holder holderOf(const KeyCodes& codes);
    static KeyCodes codesOf(const sg::SGPressRecord::Holder& holder);

private:
    // What a heard release does once its press is out of the record: the buttons it held activated,
    // or its engine code delivered up, or, where it may not act, let go.
    static void actOnRelease(const KeyCodes& codes, const sg::SGPressRecord::Released& press,
                             const Interrupted& interrupted);
    // The key's own hold of the highlighted button, if any is left, lets go without acting.
    static void endHighlightHold(const sg::SGPressRecord::Holder& key);
    // The engine code to the keypad dispatcher and the current controller, as the key's.
    static void deliver(bool down, int code, const sg::SGPressRecord::Holder& key);
};

} // namespace kx
