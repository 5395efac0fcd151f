#pragma once

class KXPAnimationObject;

// The icons of one character in the character selector; each is a child of the selector, or null.
struct KXPCharacterSelectorItem {
    KXPAnimationObject* regular = nullptr;
    KXPAnimationObject* selected = nullptr;
    KXPAnimationObject* locked = nullptr;
};
