/*
 * Turns SDL keycodes and game-controller buttons into KeyCodes pairs by pure lookup, with no state
 * and no order of calls to keep. A keyboard key passes through two independent mappings, so one
 * number can be kNone while the other is set: F1 has only a binding, SDLK_AC_BACK only an engine
 * code. A controller button has a single mapping, whose result fills both numbers.
 */
#include "app/KeyMap.h"

#include <SDL2/SDL_keyboard.h>

namespace kx {

namespace {

// One row for a key whose binding number no range in bindingCodeForKey yields.
struct NamedKey {
    SDL_Keycode key;
    int binding;
};

// Named keys in the bindings' numbering. Left and right Shift and Control are one key each there;
// the right Alt, the system keys and media keys have no number the player is sure of.
constexpr NamedKey kNamedKeys[] = {
    {SDLK_ESCAPE, 0x1000000},   {SDLK_TAB, 0x1000001},      {SDLK_BACKSPACE, 0x1000003},
    {SDLK_RETURN, 0x1000004},   {SDLK_KP_ENTER, 0x1000005}, {SDLK_INSERT, 0x1000006},
    {SDLK_DELETE, 0x1000007},   {SDLK_PAUSE, 0x1000008},    {SDLK_PRINTSCREEN, 0x1000009},
    {SDLK_HOME, 0x1000010},     {SDLK_END, 0x1000011},      {SDLK_LEFT, 0x1000012},
    {SDLK_UP, 0x1000013},       {SDLK_RIGHT, 0x1000014},    {SDLK_DOWN, 0x1000015},
    {SDLK_PAGEUP, 0x1000016},   {SDLK_PAGEDOWN, 0x1000017}, {SDLK_LSHIFT, 0x1000020},
    {SDLK_RSHIFT, 0x1000020},   {SDLK_LCTRL, 0x1000021},    {SDLK_RCTRL, 0x1000021},
    {SDLK_LALT, 0x1000023},     {SDLK_CAPSLOCK, 0x1000024}, {SDLK_NUMLOCKCLEAR, 0x1000025},
    {SDLK_SCROLLLOCK, 0x1000026},
    // The keypad's digits and signs are the characters they type.
    {SDLK_KP_0, '0'},           {SDLK_KP_PERIOD, '.'},      {SDLK_KP_DIVIDE, '/'},
    {SDLK_KP_MULTIPLY, '*'},    {SDLK_KP_MINUS, '-'},       {SDLK_KP_PLUS, '+'},
    {SDLK_KP_EQUALS, '='},
};

constexpr int kBindingF1 = 0x1000030;

} // namespace

KeyCodes KeyMap::codesForKey(SDL_Keycode key) {
    KeyCodes codes;
    codes.engine = codeForKey(key);
    codes.binding = bindingCodeForKey(key);
    return codes;
}

int KeyMap::bindingCodeForKey(SDL_Keycode key) {
    // SDL sends a printable key as the character it types unshifted: letters in lower case.
    if (key >= SDLK_SPACE && key <= '~') {
        // SDLK_q ('q') becomes 'Q', while '5' stays '5'. Tab, Return, Escape and Backspace lie
        // below Space and Delete above '~', so they go on to the table.
        return key >= SDLK_a && key <= SDLK_z ? 'A' + (key - SDLK_a) : static_cast<int>(key);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return kBindingF1 + (key - SDLK_F1);
    }
    // SDL's F13 does not follow F12 directly: Print Screen, the arrows and others lie between, so
    // one F1 to F24 range would swallow them. F13 gives 0x1000030 + 12 = 0x100003C.
    if (key >= SDLK_F13 && key <= SDLK_F24) {
        return kBindingF1 + 12 + (key - SDLK_F13);
    }
    // SDL numbers the keypad's 0 after its 9, so 0 cannot join this range and has a table row.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
        return '1' + (key - SDLK_KP_1);
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.key == key) {
            return named.binding;
        }
    }
    return kNone;
}

// Letters and digits are offsets from their bases: SDLK_c gives 29 + 2 = 31. Keypad digits match
// no case and get kNone, leaving them only their binding.
int KeyMap::codeForKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return kLetterA + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return kDigit0 + (key - SDLK_0);
    }
    switch (key) {
    case SDLK_UP:
        return kPadUp;
    case SDLK_DOWN:
        return kPadDown;
    case SDLK_LEFT:
        return kPadLeft;
    case SDLK_RIGHT:
        return kPadRight;
    // These three share an engine code but differ in binding, so KeyRouter::holderOf still tells
    // their presses apart.
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
        return kPadCentre;
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
        return kBack;
    default:
        return kNone;
    }
}

KeyCodes KeyMap::codesForControllerButton(SDL_GameControllerButton button) {
    KeyCodes codes;
    codes.engine = codeForControllerButton(button);
    codes.binding = codes.engine;
    return codes;
}

SDL_Keycode KeyMap::keyFromName(const std::string& name) {
    // "X" yields SDLK_x, the lower-case keycode both mappings expect.
    return name.empty() ? SDLK_UNKNOWN : SDL_GetKeyFromName(name.c_str());
}

// The d-pad shares the arrow keys' codes, but A keeps its own code, not the pad centre's.
int KeyMap::codeForControllerButton(SDL_GameControllerButton button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return kPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return kPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return kPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return kPadRight;
    case SDL_CONTROLLER_BUTTON_A:
        return kButtonA;
    case SDL_CONTROLLER_BUTTON_B:
        return kButtonB;
    case SDL_CONTROLLER_BUTTON_X:
        return kButtonX;
    case SDL_CONTROLLER_BUTTON_Y:
        return kButtonY;
    case SDL_CONTROLLER_BUTTON_START:
        return kButtonStart;
    default:
        return kNone;
    }
}

} // namespace kx
