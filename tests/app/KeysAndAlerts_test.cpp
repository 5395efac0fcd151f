// The desktop's keys and game-controller buttons as key codes, the shell's alerts answered by the
// input script, and what of the touches and keys reaches the game around an open alert.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "app/KeyMap.h"
#include "app/ShellAlertPresenter.h"
#include "app/KeyRouter.h"
#include "app/ShellInputGate.h"
#include "engine/menus/SGMenuItem.h"
#include "engine/menus/SGPressRecord.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInputKeyTarget.h"
#include "engine/director/SGDirector.h"

namespace {

using kx::KeyMap;
using kx::ShellAlertPresenter;
using kx::ShellInputGate;
using Kind = kx::InputEvent::Kind;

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

TEST_F(ShellAlerts, AnAnswerWhileInactiveLeavesTheGamePausedAndEveryShowCounts) {
    ShellAlertPresenter alerts(true);
    bool active = true;
    alerts.setActivityQuery([&active] { return active; });
    alerts.setScriptedAnswers(2);
    show(alerts, "a");
    show(alerts, "b");
    EXPECT_EQ(alerts.openings(), 2u);
    active = false;
    alerts.scriptedAnswer(1);
    EXPECT_EQ(answers, (std::vector<std::string>{"b=1"}));
    EXPECT_TRUE(paused()) << "answered while inactive";
    // Active again (the director resumed by then): the next answer resumes.
    active = true;
    sg::SGDirector::sharedDirector()->resume();
    show(alerts, "c");
    alerts.scriptedAnswer(0);
    EXPECT_FALSE(paused());
}

// The ids of the touches of a set.
std::vector<int> ids(const std::vector<kx::PlatformTouch>& touches) {
    std::vector<int> result;
    for (const kx::PlatformTouch& touch : touches) {
        result.push_back(touch.id);
    }
    return result;
}

TEST(ShellInputGate, TouchesHeldWhenThePanelOpensAreCancelledAndThePanelsTouchesStayItsOwn) {
    ShellInputGate gate;
    std::vector<kx::PlatformTouch> toGame;
    std::vector<kx::PlatformTouch> toPanel;
    auto send = [&](Kind phase, bool open, std::vector<kx::PlatformTouch> set) {
        gate.touches(phase, open, set, toGame, toPanel);
        return ids(toGame);
    };
    // 1 and 2 begin with the game; 2 moves, so it is cancelled where it was last.
    EXPECT_EQ(send(Kind::TouchBegin, false, {{1, 10, 10}, {2, 20, 20}}), (std::vector<int>{1, 2}));
    EXPECT_EQ(send(Kind::TouchMove, false, {{2, 25, 25}}), (std::vector<int>{2}));
    const std::vector<kx::PlatformTouch> cancelled = gate.panelOpened();
    ASSERT_EQ(ids(cancelled), (std::vector<int>{1, 2}));
    EXPECT_EQ(cancelled[1].x, 25.0f);
    EXPECT_TRUE(gate.panelOpened().empty()) << "a touch is cancelled once";

    // While open: 3 begins on the panel; nothing of 1, 2, 3 or an unknown 9 reaches the game.
    EXPECT_TRUE(send(Kind::TouchBegin, true, {{3, 30, 30}}).empty());
    EXPECT_EQ(ids(toPanel), (std::vector<int>{3}));
    EXPECT_TRUE(send(Kind::TouchMove, true, {{1, 11, 11}, {3, 31, 31}, {9, 0, 0}}).empty());
    EXPECT_TRUE(send(Kind::TouchEnd, true, {{1, 11, 11}, {9, 0, 0}}).empty());
    EXPECT_TRUE(toPanel.empty());

    // Closed again: 2 and 3 still end unheard, once; then the ids are the game's again, and a touch
    // the gate never saw begin goes to the game as before.
    EXPECT_TRUE(send(Kind::TouchCancel, false, {{2, 25, 25}}).empty());
    EXPECT_TRUE(send(Kind::TouchEnd, false, {{3, 31, 31}}).empty());
    EXPECT_EQ(send(Kind::TouchEnd, false, {{3, 31, 31}, {9, 0, 0}}), (std::vector<int>{3, 9}));
    EXPECT_EQ(send(Kind::TouchBegin, false, {{1, 5, 5}}), (std::vector<int>{1}));
    EXPECT_EQ(send(Kind::TouchEnd, false, {{1, 5, 5}}), (std::vector<int>{1}));
    EXPECT_EQ(gate.gameTouchCount(), 0u);
}

TEST(ShellInputGate, KeysPressedOrHeldAroundThePanelReachTheGameNotEvenOnRelease) {
    using Route = ShellInputGate::KeyRoute;
    const kx::KeyCodes right{22, 0x1000014};
    const kx::KeyCodes ret{23, 0x1000004};
    const kx::KeyCodes space{23, 32};
    const kx::KeyCodes escape{4, 0x1000000};
    const kx::KeyCodes buttonA{96, 96};
    ShellInputGate gate;
    sg::SGPressRecord& record = sg::SGPressRecord::shared();

    // Right held as the panel opens: the game is told to let go of it (and of nothing else), it
    // answers nothing and its release stays away from the game. The game's keys are the press
    // record's, where the router puts them.
    EXPECT_EQ(gate.keyDown(right, false), Route::Game);
    record.press(kx::KeyRouter::holderOf(right), nullptr);
    const std::vector<kx::KeyCodes> held = gate.keysHeldByGame();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].engine, right.engine);
    EXPECT_EQ(held[0].binding, right.binding);
    gate.panelOpened();
    // The shell cancels the held keys: the router takes them out of the record.
    record.release(kx::KeyRouter::holderOf(right));
    EXPECT_TRUE(gate.keysHeldByGame().empty());
    EXPECT_EQ(gate.keyDown(right, true), Route::Nowhere);
    EXPECT_FALSE(gate.keyUp(right, true));

    // Return answers; Space (the same engine code, another key) too; both released after the panel
    // closed reach nothing. A controller's A held through it alike.
    EXPECT_EQ(gate.keyDown(ret, true), Route::Panel);
    EXPECT_EQ(gate.keyDown(space, true), Route::Panel);
    EXPECT_EQ(gate.keyDown(buttonA, true), Route::Panel);
    EXPECT_FALSE(gate.keyUp(ret, false));
    EXPECT_EQ(gate.keyDown(space, false), Route::Nowhere) << "held: no second press";
    EXPECT_FALSE(gate.keyUp(space, false));
    EXPECT_FALSE(gate.keyUp(buttonA, false));

    // A release without a press: not while open, as before once closed.
    EXPECT_FALSE(gate.keyUp(escape, true));
    EXPECT_TRUE(gate.keyUp(escape, false));
    // Afterwards keys are the game's again.
    EXPECT_EQ(gate.keyDown(ret, false), Route::Game);
    EXPECT_TRUE(gate.keyUp(ret, false));
    EXPECT_EQ(gate.heldKeyCount(), 0u);
}

using Log = std::vector<std::string>;

// A button that logs its press and release.
class LoggedItem : public sg::SGMenuItem {
public:
    explicit LoggedItem(Log* log) : m_log(log) { initWithTarget(nullptr, nullptr); }
    void selected() override {
        sg::SGMenuItem::selected();
        m_log->push_back("pressed");
    }
    void unselected() override {
        sg::SGMenuItem::unselected();
        m_log->push_back("released");
    }

private:
    Log* m_log;
};

// The screen in front as the router's keys meet it: R and S (bindings 82, 83) press its one button;
// what else reaches it is logged.
class RouterScreen : public KXPInputKeyTarget {
public:
    explicit RouterScreen(Log* log) : log(log), button(new LoggedItem(log)) {}
    ~RouterScreen() override { button->release(); }
    sg::SGNode* frontScreen() override { return front; }
    bool pressKeyButtons(int bindingCode, const sg::SGPressRecord::Holder& key) override {
        if (bindingCode != 82 && bindingCode != 83) {
            return false;
        }
        sg::SGPressRecord::shared().press(key, front, button);
        return true;
    }
    void activateKeyButtons(const std::vector<sg::SGMenuItem*>& buttons) override {
        log->push_back("activated " + std::to_string(buttons.size()));
    }
    void keyBackClicked() override { log->push_back("back"); }
    void keyDown(int code) override { log->push_back("down " + std::to_string(code)); }
    void keyUp(int code) override { log->push_back("up " + std::to_string(code)); }
    void moveHighlight(int direction) override { log->push_back("highlight " + std::to_string(direction)); }
    // Also notes which key lets go: only that key's holds end.
    void cancelKey(int code) override {
        log->push_back("let go " + std::to_string(code));
        cancelledBy = KXPInputController::deliveredKey(code);
    }
    // The button stands highlighted: each press key holds it as its own.
    void holdHighlightedButton(const sg::SGPressRecord::Holder& key) override {
        sg::SGPressRecord::shared().press(KXPInputKeyTarget::highlightHoldOf(key), front, button);
    }
    void pressHighlightedButton(const sg::SGPressRecord::Holder& key) override {
        const sg::SGPressRecord::Released released =
            sg::SGPressRecord::shared().release(KXPInputKeyTarget::highlightHoldOf(key));
        log->push_back("acts " + std::to_string(released.items.size()));
    }

    Log* log;
    sg::SGNode* front = nullptr;
    LoggedItem* button;
    sg::SGPressRecord::Holder cancelledBy;
};

RouterScreen* g_routerScreen = nullptr;

// The router's keys meet the screen as the current key target, in front as `menu`; no controller is
// left current after.
class RoutedKeys : public ::testing::Test {
protected:
    RoutedKeys() {
        g_routerScreen = &screen;
        KXPInputController::setKeyTargetHook([]() -> KXPInputKeyTarget* { return g_routerScreen; });
        screen.front = &menu;
    }
    ~RoutedKeys() override {
        KXPInputController::purge();
        KXPInputController::setKeyTargetHook(nullptr);
        g_routerScreen = nullptr;
    }

    Log log;
    RouterScreen screen{&log};
    sg::SGNode menu;
};

// Each key's release acts only on the screen its press went down on and only on what that press
// held: a bound key (R) and an unbound one (Up) over the paths between their down and up.
TEST_F(RoutedKeys, AReleaseActsOnlyWhereItsPressWentDown) {
    const kx::KeyCodes r{46, 82};
    const kx::KeyCodes up{19, 0x1000013};
    const sg::SGPressRecord::Holder highlight{sg::SGPressRecord::Source::Highlight, 1};
    sg::SGNode shop;
    enum class Between { Nothing, OtherScreen, HighlightPasses, ScreenGoes };
    const struct {
        const char* name;
        kx::KeyCodes key;
        Between between;
        Log expected;
    } cases[] = {
        {"bound, same screen", r, Between::Nothing, {"pressed", "released", "activated 1"}},
        {"bound, up on another screen", r, Between::OtherScreen, {"pressed", "released"}},
        {"bound, the highlight passes over", r, Between::HighlightPasses, {"pressed", "passed", "released", "activated 1"}},
        {"bound, its screen goes", r, Between::ScreenGoes, {"pressed", "released"}},
        {"unbound, same screen", up, Between::Nothing, {"down 19", "up 19", "highlight 12"}},
        {"unbound, up on another screen", up, Between::OtherScreen, {"down 19", "let go 19"}},
        {"unbound, its screen goes", up, Between::ScreenGoes, {"down 19", "let go 19"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        log.clear();
        screen.front = &menu;
        kx::KeyRouter::keyDown(item.key);
        kx::KeyRouter::keyDown(item.key); // held keys do not repeat
        switch (item.between) {
        case Between::Nothing:
            break;
        case Between::OtherScreen:
            screen.front = &shop;
            break;
        case Between::HighlightPasses:
            sg::SGPressRecord::shared().press(highlight, nullptr, screen.button);
            sg::SGPressRecord::shared().release(highlight);
            log.push_back("passed");
            break;
        case Between::ScreenGoes:
            sg::SGPressRecord::shared().screenGone(&menu);
            screen.front = &shop;
            break;
        }
        screen.cancelledBy = {};
        kx::KeyRouter::keyUp(item.key);
        EXPECT_EQ(log, item.expected);
        EXPECT_FALSE(sg::SGPressRecord::shared().holds(kx::KeyRouter::holderOf(item.key)));
        if (std::find(log.begin(), log.end(), "let go 19") != log.end()) {
            EXPECT_EQ(screen.cancelledBy, kx::KeyRouter::holderOf(item.key)) << "the key lets go as itself";
        }
    }
    // A release whose press the game never heard does nothing at all.
    log.clear();
    kx::KeyRouter::keyUp(up);
    EXPECT_TRUE(log.empty());
}

// Return and Space (both the pad's centre) hold the highlighted button each as its own: the last
// one up acts, once; and a key's hold ends with the key even where its release reaches no screen.
TEST_F(RoutedKeys, EachPressKeyHoldsTheHighlightAsItsOwnUntilItEnds) {
    const kx::KeyCodes enter{23, 0x1000004};
    const kx::KeyCodes space{23, 32};
    enum class Step { EnterDown, EnterUp, SpaceDown, SpaceUp, EnterCancel, Disable };
    const struct {
        const char* name;
        std::vector<Step> steps;
        Log expected;
    } cases[] = {
        {"Return up first", {Step::EnterDown, Step::SpaceDown, Step::EnterUp, Step::SpaceUp},
         {"pressed", "acts 0", "released", "acts 1"}},
        {"Space up first", {Step::EnterDown, Step::SpaceDown, Step::SpaceUp, Step::EnterUp},
         {"pressed", "acts 0", "released", "acts 1"}},
        {"released while the controller is disabled", {Step::EnterDown, Step::Disable, Step::EnterUp},
         {"pressed", "let go 23", "released"}},
        {"cancelled", {Step::EnterDown, Step::EnterCancel}, {"pressed", "let go 23", "released"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        log.clear();
        for (const Step step : item.steps) {
            switch (step) {
            case Step::EnterDown: kx::KeyRouter::keyDown(enter); break;
            case Step::EnterUp: kx::KeyRouter::keyUp(enter); break;
            case Step::SpaceDown: kx::KeyRouter::keyDown(space); break;
            case Step::SpaceUp: kx::KeyRouter::keyUp(space); break;
            case Step::EnterCancel: kx::KeyRouter::keyCancel(enter); break;
            case Step::Disable: KXPInputController::shared()->setEnabled(false); break;
            }
        }
        KXPInputController::shared()->setEnabled(true);
        if (std::find(log.begin(), log.end(), "let go 23") != log.end()) {
            EXPECT_EQ(screen.cancelledBy, kx::KeyRouter::holderOf(enter)) << "Return lets go as itself, not as Space";
        }
        Log held;
        for (const std::string& line : log) {
            if (line.rfind("down", 0) != 0 && line.rfind("up", 0) != 0) {
                held.push_back(line);
            }
        }
        EXPECT_EQ(held, item.expected);
        EXPECT_EQ(sg::SGPressRecord::shared().holderCount(screen.button), 0u);
    }
}

// Every key and controller button acts at its release only where the current controller heard its
// press (current and taking keys as it went down), and takes nothing else: the back keys (Escape and
// Backspace share 4, a controller's B is 97), an arrow and the d-pad, the press keys on the
// highlighted button (Return and Space share 23, a controller's A, X and Y) and keys bound to a button.
// Each row runs with a key and a second one that acts alike; what each step acts is written
// between slashes. A release while the controls are off, or after another controller took over,
// only lets go; the controls going off and on again between the down and up keep the press.
TEST_F(RoutedKeys, AReleaseActsOnlyWhereItsPressWasHeard) {
    const struct {
        const char* name;
        kx::KeyCodes first;
        kx::KeyCodes second;
        std::string acts;
    } keys[] = {
        {"Escape, Backspace", {4, 0x1000000}, {4, 0x1000003}, "back"},
        {"B, Escape", {97, 97}, {4, 0x1000000}, "back"},
        {"Right, the d-pad's right", {22, 0x1000014}, {22, 22}, "highlight 15"},
        {"Return, Space", {23, 0x1000004}, {23, 32}, "acts 1"},
        {"A, X", {96, 96}, {99, 99}, "acts 1"},
        {"X, Y", {99, 99}, {100, 100}, "acts 1"},
        {"Y, A", {100, 100}, {96, 96}, "acts 1"},
        {"R, S bound", {46, 82}, {47, 83}, "activated 1"},
    };
    enum Op { Down, Up, Cancel, Disable, Enable, Replace };
    struct Step {
        Op op;
        bool second = false;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* acted;
    } cases[] = {
        {"heard", {{Down}, {Up}}, "/acts/"},
        {"never pressed", {{Up}}, "/"},
        {"released twice", {{Down}, {Up}, {Up}}, "/acts//"},
        {"pressed while disabled", {{Disable}, {Down}, {Enable}, {Up}}, "////"},
        {"released while disabled", {{Down}, {Disable}, {Up}, {Enable}, {Up}}, "/////"},
        {"released while disabled, pressed again", {{Down}, {Disable}, {Up}, {Enable}, {Down}, {Up}}, "/////acts/"},
        {"disabled in between", {{Down}, {Disable}, {Enable}, {Up}}, "///acts/"},
        {"cancelled", {{Down}, {Cancel}, {Up}}, "///"},
        {"the controller replaced", {{Down}, {Replace}, {Up}, {Down}, {Up}}, "////acts/"},
        {"pressed to a replaced controller", {{Replace}, {Down}, {Up}}, "//acts/"},
        {"one key unheard, the other heard",
         {{Down}, {Disable}, {Down, true}, {Enable}, {Up, true}, {Up}}, "/////acts/"},
        {"each key its own press", {{Down}, {Down, true}, {Cancel, true}, {Up, true}, {Up}}, "////acts/"},
    };
    for (const auto& key : keys) {
        for (const auto& item : cases) {
            SCOPED_TRACE(std::string(key.name) + ", " + item.name);
            std::vector<KXPInputController*> made{new KXPInputController()};
            std::string acted;
            for (const Step& step : item.steps) {
                log.clear();
                const kx::KeyCodes& codes = step.second ? key.second : key.first;
                switch (step.op) {
                case Down: kx::KeyRouter::keyDown(codes); break;
                case Up: kx::KeyRouter::keyUp(codes); break;
                case Cancel: kx::KeyRouter::keyCancel(codes); break;
                case Disable: KXPInputController::current()->setEnabled(false); break;
                case Enable: KXPInputController::current()->setEnabled(true); break;
                case Replace: made.push_back(new KXPInputController()); break;
                }
                for (const std::string& line : log) {
                    acted += line == key.acts ? "acts" : "";
                }
                acted += "/";
            }
            EXPECT_EQ(acted, item.acted);
            EXPECT_EQ(sg::SGPressRecord::shared().holderCount(screen.button), 0u);
            KXPInputController::purge();
            made.pop_back();
            for (KXPInputController* each : made) {
                each->release();
            }
        }
    }
}

} // namespace
