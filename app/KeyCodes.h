#pragma once

namespace kx {

// The two numbers one key event carries. `engine` is the keypad code the runtime's keypad handling
// maps to the pad, its centre and back (Android's key-event numbers); `binding` is the number under
// which a game's buttons name their "Keyboard Key", the numbering of the game's key bindings
// (a printable key is its upper-case character, named keys from 0x1000000). Either may be kNone.
struct KeyCodes {
    static constexpr int kNone = -1;

    int engine = kNone;
    int binding = kNone;

    bool any() const { return engine != kNone || binding != kNone; }
};

} // namespace kx
