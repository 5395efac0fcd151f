#pragma once

namespace sg {
class SGNode;
}

// The screens' lock, switch, unlock-character, URL and social-page buttons, the character selector
// node, and the interface screen's selector unlock.
class KXPUnlockKinds {
public:
    // Registers them with the button factory and the screens; calling it again replaces them.
    static void registerKinds();
    // The interface screen's selector unlock: shows and unlocks the character on a character
    // selector; nothing for another node.
    static void unlockSelector(sg::SGNode* node, int character);
};
