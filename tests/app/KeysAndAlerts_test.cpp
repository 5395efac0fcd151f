// The desktop's keys and game-controller buttons as key codes, and the shell's alerts answered by
// the input script.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "app/KeyMap.h"
#include "app/ShellAlertPresenter.h"
#include "engine/director/SGDirector.h"

namespace {

using kx::KeyMap;
using kx::ShellAlertPresenter;

TEST(KeyMap, EveryListedKeyAndButtonHasItsCode) {
    const struct {
        SDL_Keycode key;
        int code;
    } keys[] = {
        {SDLK_UP, 19},     {SDLK_DOWN, 20},     {SDLK_LEFT, 21},   {SDLK_RIGHT, 22},
        {SDLK_RETURN, 23}, {SDLK_KP_ENTER, 23}, {SDLK_SPACE, 23},  {SDLK_ESCAPE, 4},
        {SDLK_BACKSPACE, 4}, {SDLK_AC_BACK, 4}, {SDLK_a, 29},      {SDLK_p, 44},
        {SDLK_r, 46},      {SDLK_z, 54},        {SDLK_0, 7},       {SDLK_9, 16},
        {SDLK_F1, KeyMap::kNone}, {SDLK_TAB, KeyMap::kNone}, {SDLK_LSHIFT, KeyMap::kNone},
    };
    for (const auto& item : keys) {
        EXPECT_EQ(KeyMap::codeForKey(item.key), item.code) << SDL_GetKeyName(item.key);
    }
    // Every letter and digit in between.
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(KeyMap::codeForKey(SDLK_a + i), 29 + i);
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(KeyMap::codeForKey(SDLK_0 + i), 7 + i);
    }

    const struct {
        SDL_GameControllerButton button;
        int code;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 19},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 20},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 21},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 22},
        {SDL_CONTROLLER_BUTTON_A, 96},
        {SDL_CONTROLLER_BUTTON_B, 97},
        {SDL_CONTROLLER_BUTTON_X, 99},
        {SDL_CONTROLLER_BUTTON_Y, 100},
        {SDL_CONTROLLER_BUTTON_START, 108},
        {SDL_CONTROLLER_BUTTON_GUIDE, KeyMap::kNone},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KeyMap::kNone},
        {SDL_CONTROLLER_BUTTON_INVALID, KeyMap::kNone},
    };
    for (const auto& item : buttons) {
        EXPECT_EQ(KeyMap::codeForControllerButton(item.button), item.code) << static_cast<int>(item.button);
    }
}

class ShellAlerts : public ::testing::Test {
protected:
    void SetUp() override { sg::SGDirector::sharedDirector()->resume(); }
    void TearDown() override { sg::SGDirector::sharedDirector()->resume(); }

    void show(ShellAlertPresenter& alerts, const std::string& message) {
        alerts.show("Warning", message, "Cancel", "OK", [this, message](int index) {
            answers.push_back(message + "=" + std::to_string(index));
        });
    }
    bool paused() const { return sg::SGDirector::sharedDirector()->isPaused(); }

    std::vector<std::string> answers;
};

TEST_F(ShellAlerts, HeadlessTheScriptsAnswersGoInOrderAndCancelWhenNoneIsLeft) {
    ShellAlertPresenter alerts(true);
    alerts.setScriptedAnswers(2);
    // An answer given before the alert waits for it.
    alerts.scriptedAnswer(1);
    show(alerts, "a");
    alerts.update();
    EXPECT_EQ(answers, (std::vector<std::string>{"a=1"}));
    EXPECT_FALSE(paused());

    // The next alert waits, paused, for the script's last answer.
    show(alerts, "b");
    alerts.update();
    alerts.update();
    EXPECT_TRUE(alerts.isOpen());
    EXPECT_TRUE(paused());
    alerts.scriptedAnswer(0);
    EXPECT_EQ(answers, (std::vector<std::string>{"a=1", "b=0"}));
    EXPECT_FALSE(paused());

    // No answer left: Cancel at the next update.
    show(alerts, "c");
    alerts.update();
    EXPECT_EQ(answers, (std::vector<std::string>{"a=1", "b=0", "c=0"}));
}

TEST_F(ShellAlerts, AGamePausedBeforeTheAlertStaysPausedAndASecondAlertReplacesTheFirst) {
    ShellAlertPresenter alerts(true);
    sg::SGDirector::sharedDirector()->pause();
    show(alerts, "first");
    show(alerts, "second");
    alerts.update();
    EXPECT_EQ(answers, (std::vector<std::string>{"second=0"}));
    EXPECT_TRUE(paused());
}

} // namespace
