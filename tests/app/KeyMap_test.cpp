// Both codes of every desktop key: the engine's keypad code and the code of the game's key
// bindings, and the names scripts use for keys.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "app/KeyMap.h"

namespace {

using kx::KeyCodes;
using kx::KeyMap;

constexpr int kNone = KeyCodes::kNone;

TEST(KeyMapCodes, EveryKeyHasItsEngineAndBindingCode) {
    const struct {
        SDL_Keycode key;
        int engine;
        int binding;
    } keys[] = {
        // Letters: upper-case characters, whatever SDL sends.
        {SDLK_a, 29, 'A'},
        {SDLK_d, 32, 'D'},
        {SDLK_j, 38, 'J'},
        {SDLK_p, 44, 'P'},
        {SDLK_r, 46, 'R'},
        {SDLK_x, 52, 'X'},
        {SDLK_z, 54, 'Z'},
        {SDLK_0, 7, '0'},
        {SDLK_9, 16, '9'},
        // Other printable keys: their characters, no engine code but Space's.
        {SDLK_SPACE, 23, 32},
        {SDLK_COMMA, kNone, 44},
        {SDLK_PERIOD, kNone, 46},
        {SDLK_SLASH, kNone, 47},
        {SDLK_BACKQUOTE, kNone, 96},
        {SDLK_RIGHTBRACKET, kNone, 93},
        // Named keys.
        {SDLK_ESCAPE, 4, 0x1000000},
        {SDLK_TAB, kNone, 0x1000001},
        {SDLK_BACKSPACE, 4, 0x1000003},
        {SDLK_RETURN, 23, 0x1000004},
        {SDLK_KP_ENTER, 23, 0x1000005},
        {SDLK_INSERT, kNone, 0x1000006},
        {SDLK_DELETE, kNone, 0x1000007},
        {SDLK_PAUSE, kNone, 0x1000008},
        {SDLK_HOME, kNone, 0x1000010},
        {SDLK_END, kNone, 0x1000011},
        {SDLK_LEFT, 21, 0x1000012},
        {SDLK_UP, 19, 0x1000013},
        {SDLK_RIGHT, 22, 0x1000014},
        {SDLK_DOWN, 20, 0x1000015},
        {SDLK_PAGEUP, kNone, 0x1000016},
        {SDLK_PAGEDOWN, kNone, 0x1000017},
        {SDLK_LSHIFT, kNone, 0x1000020},
        {SDLK_RSHIFT, kNone, 0x1000020},
        {SDLK_RCTRL, kNone, 0x1000021},
        {SDLK_F1, kNone, 0x1000030},
        {SDLK_F2, kNone, 0x1000031},
        {SDLK_F12, kNone, 0x100003b},
        {SDLK_F13, kNone, 0x100003c},
        {SDLK_F24, kNone, 0x1000047},
        // The keypad types its characters.
        {SDLK_KP_0, kNone, '0'},
        {SDLK_KP_7, kNone, '7'},
        {SDLK_KP_PLUS, kNone, '+'},
        // Keys without a number in either.
        {SDLK_AC_BACK, 4, kNone},
        {SDLK_VOLUMEUP, kNone, kNone},
        {SDLK_LGUI, kNone, kNone},
        {SDLK_UNKNOWN, kNone, kNone},
        {0xE9, kNone, kNone}, // é
    };
    for (const auto& item : keys) {
        const KeyCodes codes = KeyMap::codesForKey(item.key);
        EXPECT_EQ(codes.engine, item.engine) << SDL_GetKeyName(item.key);
        EXPECT_EQ(codes.binding, item.binding) << SDL_GetKeyName(item.key);
        EXPECT_EQ(codes.any(), item.engine != kNone || item.binding != kNone) << SDL_GetKeyName(item.key);
    }
    // Every letter in between.
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(KeyMap::codesForKey(SDLK_a + i).binding, 'A' + i);
    }
}

// A controller button has no binding code of its own: its engine code stands for both.
TEST(KeyMapCodes, ControllerButtonsKeepTheirEngineCodes) {
    const struct {
        SDL_GameControllerButton button;
        int code;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 19},
        {SDL_CONTROLLER_BUTTON_A, 96},
        {SDL_CONTROLLER_BUTTON_B, 97},
        {SDL_CONTROLLER_BUTTON_START, 108},
        {SDL_CONTROLLER_BUTTON_GUIDE, kNone},
    };
    for (const auto& item : buttons) {
        const KeyCodes codes = KeyMap::codesForControllerButton(item.button);
        EXPECT_EQ(codes.engine, item.code) << static_cast<int>(item.button);
        EXPECT_EQ(codes.binding, item.code) << static_cast<int>(item.button);
    }
}

TEST(KeyMapCodes, KeysAreFoundByTheNamesSDLGivesThem) {
    EXPECT_EQ(KeyMap::keyFromName("X"), SDLK_x);
    EXPECT_EQ(KeyMap::keyFromName("x"), SDLK_x);
    EXPECT_EQ(KeyMap::keyFromName("Space"), SDLK_SPACE);
    EXPECT_EQ(KeyMap::keyFromName("Return"), SDLK_RETURN);
    EXPECT_EQ(KeyMap::keyFromName("Keypad Enter"), SDLK_KP_ENTER);
    EXPECT_EQ(KeyMap::keyFromName("Up"), SDLK_UP);
    EXPECT_EQ(KeyMap::keyFromName(","), SDLK_COMMA);
    EXPECT_EQ(KeyMap::keyFromName("Jump"), SDLK_UNKNOWN);
    EXPECT_EQ(KeyMap::keyFromName(""), SDLK_UNKNOWN);
}

} // namespace
