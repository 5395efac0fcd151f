#pragma once

#include <vector>

#include "engine/menus/SGPressRecord.h"

// Who holds each held action of a run (the pad's directions, jump, the leans, the shot, the motor
// spins): every key's, controller button's and control button's hold counts apart, so that an action
// starts at its first holder and ends at its last. A control button is one holder however many
// fingers, keys and highlights press it (its press record joins those). Owned by the input
// controller; main thread only.
class KXPInputActionHolders {
public:
    // A key or controller button (its holder in the press record), a control button (its node, only
    // compared, never reached) or the one unnamed holder of callers that name none.
    struct Holder {
        enum class Kind { Unnamed, Key, Control };
        Kind kind = Kind::Unnamed;
        sg::SGPressRecord::Holder key;
        const void* control = nullptr;

        static Holder ofKey(const sg::SGPressRecord::Holder& key);
        // A null control is the unnamed holder.
        static Holder ofControl(const void* control);
        bool operator==(const Holder& other) const;
    };

    enum class LetGo {
        // That was the code's last hold: the action ends.
        Ended,
        // Another holder still holds the code (whether or not this one held it).
        StillHeld,
        // Nobody held the code.
        NotHeld,
    };

    // One more hold of the code by the holder; true when it is the code's first. A named holder holds
    // a code once (pressing it again changes nothing); the unnamed one adds a hold per press.
    bool hold(int code, const Holder& holder);
    // Takes every hold of the code by the holder out.
    LetGo letGo(int code, const Holder& holder);
    // Takes every hold of the code out, whoever holds it; true when any did.
    bool end(int code);
    bool isHeld(int code) const;
    // How many holds the code has.
    int holdCount(int code) const;
    // Every hold's code, in press order (a code held twice shows twice).
    std::vector<int> heldCodes() const;
    void clear();

private:
    struct Hold {
        int code = 0;
        Holder holder;
    };

    std::vector<Hold> m_holds;
};
