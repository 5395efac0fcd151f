// The press record as a whole under interleavings of every kind of input: fingers on one or two
// menus (swallowing and not) that begin, move on and off, end and are cancelled, and fingers that
// come to rest when a second finger lands; keys bound to buttons, pressed again without coming up;
// the press keys Return, Space, A, X and Y on the highlight; arrows moving the highlight; screens that
// go and come back; alerts that take the keys and touches; buttons and parents that hide or grey out.
// Two small screens of real buttons sit on the director's stage, keys go through the key router,
// touches through the touch dispatcher. A second world is a run: the sample game's first world, whose
// heads-up display holds a jump, a shot and a left control, paused (by its pause button or by a
// screen switch) and resumed, where the keys and the controller's buttons hold the pad's actions
// beside the controls; its runner dies (the controls off until the world restarts), the world
// restarts with the runner or another character, and the game ends when the lives are spent, to
// start again by the back key.
//
// Each holder is followed on its own, after every step: a finger's hold lives only while the finger
// is down on the button under it, on the screen it began on; a key's only while the key is down; a
// key presses the buttons it went down on (bound, or highlighted for a press key) and nothing else.
// A button acts only at the end of a holder that held it to act, at most once for each press that
// began on it, and does act at the end of its last such holder while shown and enabled; in a run,
// each action is held exactly while one of its holders holds it, starting at the first and ending
// at the last: its subscribers hear a press before each release, and its release once nothing holds
// it. A holder that went down while the controls were off holds nothing; one held when the world
// restarts ends its action there, and its later release is heard by nobody.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/KeyCodes.h"
#include "app/KeyRouter.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "engine/base/SGPoolManager.h"
#include "engine/base/SGSet.h"
#include "engine/director/SGDirector.h"
#include "engine/input/SGTouch.h"
#include "engine/input/SGTouchDispatcher.h"
#include "engine/math/SGRect.h"
#include "engine/menus/SGMenu.h"
#include "engine/menus/SGPressRecord.h"
#include "engine/nodes/SGScene.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/models/assets/KXModelAssetCharacter.h"
#include "description/models/components/KXModelComponentHealth.h"
#include "description/store/KXModelController.h"
#include "engine/scheduling/SGScheduler.h"
#include "player/objects/KXPInputActionCode.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInputKeyTarget.h"
#include "player/objects/KXPObjectAsset.h"
#include "player/objects/KXPObjectAssetCharacter.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPSceneNavigation.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenKeyTarget.h"
#include "player/screens/KXPScreenScene.h"
#include "player/screens/KXPScreensController.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/engine/GLTestContext.h"

namespace {

using Holder = sg::SGPressRecord::Holder;
using Source = sg::SGPressRecord::Source;

constexpr float kWinWidth = 400.0f;
constexpr float kWinHeight = 300.0f;
constexpr Source kSources[] = {Source::Key,          Source::Touch,  Source::Highlight, Source::Emulation,
                               Source::HighlightKey, Source::Resting};

class ProbeButton;

// What the input in hand is, for the buttons to judge their starts and activations by.
struct Event {
    enum Kind { None, TouchBegan, TouchMoved, TouchEnded, TouchCancelled, KeyDown, KeyUp } kind = None;
    sg::SGPoint at;      // a touch's point in GL coordinates
    kx::KeyCodes keys;   // a key's codes
};

Event g_event;
std::vector<std::string>* g_faults = nullptr;
// The buttons that the end in hand may activate (those its holder held to act), and those it did.
std::vector<ProbeButton*> g_mayAct;
std::vector<ProbeButton*> g_actedNow;

bool isPressKey(const kx::KeyCodes& keys) {
    return keys.engine == 23 || keys.engine == 96 || keys.engine == 99 || keys.engine == 100;
}

bool contains(const std::vector<ProbeButton*>& list, const ProbeButton* button) {
    return std::find(list.begin(), list.end(), button) != list.end();
}

// A button that judges each press start and activation against the input in hand.
class ProbeButton : public KXPObjectButton {
public:
    ProbeButton(std::string name, int boundKey, float width, float height) : name(std::move(name)), boundKey(boundKey) {
        auto* image = new sg::SGNode();
        image->setContentSize(sg::SGSize(width, height));
        initWithNormalSprite(image, nullptr, nullptr, nullptr, nullptr);
        image->release();
        setTarget(this, SG_MENU_SELECTOR(ProbeButton::acted));
        if (boundKey >= 0) {
            KXPInputController::registerKeyButton(boundKey, this);
        }
    }
    ~ProbeButton() override {
        if (boundKey >= 0) {
            KXPInputController::unregisterKeyButton(boundKey, this);
        }
    }

    void pressStarted() override {
        KXPObjectButton::pressStarted();
        const bool fromTouch = (g_event.kind == Event::TouchBegan || g_event.kind == Event::TouchMoved) && covers(g_event.at);
        const bool fromBoundKey = g_event.kind == Event::KeyDown && g_event.keys.binding == boundKey;
        const bool fromHighlight = g_event.kind == Event::KeyDown && isPressKey(g_event.keys) && isHighlighted();
        if (!fromTouch && !fromBoundKey && !fromHighlight) {
            fault("a press started with no input beginning on it");
        }
        open = true;
    }

    void acted(sg::SGObject*) {
        ++activations;
        g_actedNow.push_back(this);
        if (g_event.kind != Event::TouchEnded && g_event.kind != Event::KeyUp) {
            fault("acted at no end of a finger or key");
        } else if (!contains(g_mayAct, this)) {
            fault("acted at the end of a finger or key that held it to act on nothing");
        }
        if (!isEnabled() || !isShownUpTo()) {
            fault("acted while hidden or greyed out");
        }
        if (!open) {
            fault("acted without a press that began on it, or twice for one press");
        }
        open = false;
    }

    bool covers(const sg::SGPoint& at) {
        const sg::SGPoint local = convertToNodeSpace(at);
        return sg::SGRect(0.0f, 0.0f, getContentSize().width, getContentSize().height).containsPoint(local);
    }
    // Out of the keys' reach: hidden (or under a hidden parent) or greyed out.
    bool reachable(const sg::SGNode* screen) const { return isEnabled() && isShownUpTo(screen); }

    void fault(const std::string& what) {
        if (g_faults != nullptr) {
            g_faults->push_back(name + ": " + what);
        }
    }

    std::string name;
    int boundKey;
    // A run's control: the action its press and release drive (0: none, it acts instead).
    int action = 0;
    bool open = false;
    int activations = 0;
};

// A screen of probe buttons, each alone in a menu as the screens build them; entering the stage only
// enters it (no music, ads or timers).
class ProbeScreen : public KXPScreen {
public:
    ProbeScreen() {
        initWithModel("(none)", false);
        sg::SGLayer::init();
    }
    void onEnter() override { sg::SGLayer::onEnter(); }

    // A button at (x, y) (GL coordinates, its centre) in a menu of its own under `parent` (the node
    // container when null).
    ProbeButton* add(const std::string& name, float x, float y, bool swallows, int boundKey,
                     sg::SGNode* parent = nullptr) {
        auto* button = new ProbeButton(name, boundKey, 80.0f, 40.0f);
        button->setPosition(sg::SGPoint(x, y));
        sg::SGMenu* menu = sg::SGMenu::create(swallows);
        menu->ignoreAnchorPointForPosition(true);
        menu->setAnchorPoint(sg::SGPoint(0.0f, 0.0f));
        menu->setPosition(sg::SGPoint(0.0f, 0.0f));
        menu->addChild(button, 0);
        (parent != nullptr ? parent : m_nodeContainer)->addChild(menu);
        m_nodeMap.emplace_back(KXModelObjectButton::create(), button);
        buttons.push_back(button);
        button->release();
        return button;
    }
    ProbeButton* buttonOfMenu(const void* menu) const {
        for (ProbeButton* button : buttons) {
            if (button->getParent() == menu) {
                return button;
            }
        }
        return nullptr;
    }

    std::vector<ProbeButton*> buttons;
};

enum class Op {
    TouchBegin,   // finger a at point b
    TouchMove,    // finger a to point b
    TouchEnd,     // finger a where it is
    TouchCancel,  // finger a
    KeyDown,      // key a (again while down too)
    KeyUp,        // key a
    Arrow,        // arrow a tapped
    HideButton,   // button a of the screen in front hides or shows again
    GreyButton,   // button a greys out or comes back
    HideParent,   // the parent of the first screen's fourth button hides or shows again
    SwitchScreen, // the screen in front goes; the other one comes
    Alert,        // an alert opens: held keys and touches are cancelled
    Frame,        // a frame of the screen in front (the highlight leaves what hid)
    Pause,        // in a run: the pause button's action (a 0), or a screen switch that pauses (a 1)
    Resume,       // in a run: Escape tapped (back from the pause screen; a restart after the end)
    Run,          // in a run: a few frames of the world (a death's countdown, a restart)
    Die,          // in a run: the runner dies
    Switch,       // in a run: another character is chosen and the world restarts
};

struct Step {
    Op op;
    int a = 0;
    int b = 0;
};

// View points (origin top left) in a 400 x 300 window. First screen (and the run's heads-up display):
// P at x 60-140 and Q at 120-200 (overlapping, neither swallowing), R at 260-340 (swallowing), all
// y 130-170; S at 60-140, y 40-80, swallowing, under a parent that hides. Second screen: T at x
// 160-240, y 130-170, swallowing; U at 160-240, y 40-80, not swallowing.
const sg::SGPoint kPoints[] = {
    {80, 150},  // P
    {130, 150}, // P and Q
    {180, 150}, // Q; T on the second screen
    {300, 150}, // R
    {100, 240}, // S
    {200, 240}, // U
    {350, 40},  // nothing
    {230, 150}, // T alone
};
constexpr int kPointCount = sizeof(kPoints) / sizeof(kPoints[0]);
constexpr int kNowhere = 6;

// A key of the sequences: its codes, its name, and the pad action it holds in a run (0: none).
struct TestKey {
    kx::KeyCodes codes;
    const char* name;
    int padAction;
};
// Return, Space, the controller's A, X and Y (the press keys, first), K (bound to P and U), L
// (bound to R), J and F (bound to the run's jump and shot controls), the arrows and the controller's
// d-pad left.
const TestKey kKeys[] = {
    {{23, 0x1000004}, "Return", KXPInputActionJump},    {{23, 32}, "Space", KXPInputActionJump},
    {{96, 96}, "A", KXPInputActionJump},                {{99, 99}, "X", KXPInputActionJump},
    {{100, 100}, "Y", KXPInputActionJump},              {{39, 75}, "K", 0},
    {{40, 76}, "L", 0},                                 {{38, 74}, "J", 0},
    {{34, 70}, "F", 0},                                 {{21, 0x1000012}, "Left", KXPInputActionMoveLeft},
    {{22, 0x1000014}, "Right", KXPInputActionMoveRight}, {{19, 0x1000013}, "Up", KXPInputActionMoveUp},
    {{20, 0x1000015}, "Down", KXPInputActionMoveDown},  {{21, 21}, "pad-Left", KXPInputActionMoveLeft},
};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);
constexpr int kPressKeys = 5;
const kx::KeyCodes kEscape = {4, 0x1000000};
constexpr int kFingers = 3;

// The actions of a run that the sequences follow.
const int kRunActions[] = {KXPInputActionJump, KXPInputActionShoot, KXPInputActionMoveLeft, KXPInputActionMoveRight,
                           KXPInputActionMoveUp, KXPInputActionMoveDown};
constexpr int kRunActionCount = sizeof(kRunActions) / sizeof(kRunActions[0]);
const char* const kRunActionNames[] = {"jump", "shot", "left", "right", "up", "down"};

const char* const kOpNames[] = {"touch-begin", "touch-move", "touch-end", "touch-cancel", "key-down",
                                "key-up",      "arrow",      "hide",      "grey",         "hide-parent",
                                "switch",      "alert",      "frame",     "pause",        "resume",
                                "run",         "die",        "switch-character"};

std::string describe(const std::vector<Step>& steps) {
    std::ostringstream out;
    for (const Step& step : steps) {
        out << kOpNames[static_cast<int>(step.op)];
        if (step.op == Op::KeyDown || step.op == Op::KeyUp) {
            out << " " << kKeys[step.a].name;
        } else if (step.op == Op::TouchBegin || step.op == Op::TouchMove) {
            out << " " << step.a << " (" << kPoints[step.b].x << ", " << kPoints[step.b].y << ")";
        } else if (step.op == Op::TouchEnd || step.op == Op::TouchCancel || step.op == Op::Arrow ||
                   step.op == Op::HideButton || step.op == Op::GreyButton) {
            out << " " << step.a;
        } else if (step.op == Op::Pause && step.a == 1) {
            out << " by a switch";
        }
        out << "; ";
    }
    return out.str();
}

// The kinds of holder, and the ways a hold ends, that the random sequences count.
enum Kind { Finger, RestingFinger, BoundKey, PressKey, Highlight, RunKey, RunControl, kKindCount };
enum End { Lift, Cancel, SlideOff, ScreenChange, AlertEnd, PauseEnd, Hidden, Restart, Other, kEndCount };
const char* const kKindNames[] = {"finger", "resting finger", "bound key", "press key on the highlight",
                                  "highlight", "run action by a key", "run action by a control"};
const char* const kEndNames[] = {"lift",   "cancel", "slide off", "screen change", "alert", "pause", "hidden",
                                 "restart", "other (a finger comes to rest)"};
using Tally = std::array<std::array<int, kEndCount>, kKindCount>;

End endOf(Op op, Kind kind) {
    switch (op) {
    case Op::TouchEnd: return Lift;
    case Op::TouchCancel: return Cancel;
    case Op::TouchMove: return SlideOff;
    case Op::KeyUp:
    case Op::Arrow: return kind == Highlight ? SlideOff : Lift;
    case Op::SwitchScreen:
    case Op::Resume: return ScreenChange;
    case Op::Pause: return PauseEnd;
    case Op::Alert: return AlertEnd;
    case Op::HideButton:
    case Op::GreyButton:
    case Op::HideParent:
    case Op::Frame: return Hidden;
    case Op::Run:
    case Op::Die:
    case Op::Switch: return Restart;
    default: return Other;
    }
}

// The screen graph of a run as the game scene asks it: a heads-up display of three controls, a
// pause screen above it, and back; the controls turned off and on as the interface screens do, and
// every restart back at the heads-up display.
class RunNavigation : public KXPSceneNavigation {
public:
    std::string currentSceneName() override { return "World1"; }
    std::string currentInterfaceName() override { return stack.back(); }
    KXPScreen* createInterface(const std::string& name) override {
        auto* screen = new ProbeScreen();
        screen->autorelease();
        // As every interface screen does when it is made: the controls on.
        KXPInputController::shared()->setEnabled(true);
        if (name == "HUD") {
            // Where P, Q and R stand on the first screen: J and F overlap and let touches through.
            control(screen->add("J", 100, 150, false, 74), KXPInputActionJump, &KXPInputController::buttonJumpPressed,
                    &KXPInputController::buttonJumpReleased);
            control(screen->add("F", 160, 150, false, 70), KXPInputActionShoot, &KXPInputController::buttonShootPressed,
                    &KXPInputController::buttonShootReleased);
            control(screen->add("W", 300, 150, true, -1), KXPInputActionMoveLeft,
                    &KXPInputController::buttonMoveLeftPressed, &KXPInputController::buttonMoveLeftReleased);
        }
        return screen;
    }
    bool openUiConnection(const std::string& port) override {
        stack.push_back(port);
        return true;
    }
    bool popUi() override {
        if (stack.size() < 2) {
            return false;
        }
        stack.pop_back();
        return true;
    }
    // Every restart of the world comes back to its heads-up display: counted.
    bool resetUiStack() override {
        ++resets;
        stack = {"HUD"};
        return true;
    }
    // As the interface screens do: the controller and the screen's buttons on or off.
    void setInterfaceControlsEnabled(KXPScreen* screen, bool enabled) override {
        KXPInputController::current()->setEnabled(enabled);
        for (ProbeButton* button : static_cast<ProbeScreen*>(screen)->buttons) {
            button->setEnabled(enabled);
        }
    }
    // The end screen's restart: the game again from its start.
    void interfaceRestart(KXPScreen*) override {
        game->scheduleGameRestart(KXPScreenScene::kRestartPerGame | KXPScreenScene::kRestartInterface);
    }
    void interfaceKeyDown(KXPScreen*, int) override {}

    static void control(ProbeButton* button, int action, void (KXPInputController::*pressed)(sg::SGObject*),
                        void (KXPInputController::*released)(sg::SGObject*)) {
        button->action = action;
        button->setPressReleaseCallbacks(KXPInputController::current(), static_cast<sg::SEL_MenuHandler>(pressed),
                                         static_cast<sg::SEL_MenuHandler>(released));
    }

    std::vector<std::string> stack{"HUD"};
    KXPScreenScene* game = nullptr;
    int resets = 0;
};

std::string worldOne() {
    return "World1";
}

class PressInterleavings : public kxtest::GLTestContext {
protected:
    void SetUp() override {
        kxtest::GLTestContext::SetUp();
        director = sg::SGDirector::sharedDirector();
        director->setWinSize(sg::SGSize(kWinWidth, kWinHeight));
        director->setProjection(sg::SGDirector::kProjection2D);
        KXPScreenKeyTarget::install();
    }
    void TearDown() override {
        director->replaceScene(sg::SGScene::create());
        frame();
        sg::SGPoolManager::sharedPoolManager()->pop();
        KXPScreenScene::setNavigation(nullptr);
        KXPInputController::purge();
        if (sampleLoaded) {
            KXPCurrentSceneName::setQuery(nullptr);
            KXPSettingsController::destroy();
            kxtest::unloadSampleGame();
        }
    }

    // The director's frame that switches to a presented scene.
    void frame() {
        director->pause();
        director->mainLoop();
        director->resume();
    }

    struct FingerState {
        sg::SGTouch* touch = nullptr;
        sg::SGPoint at;  // its view point
        int epoch = 0;   // the screen showing when it began
    };
    struct KeyState {
        bool down = false;
        int epoch = 0;
        // The buttons its press holds to act (bound, or the highlighted one for a press key).
        std::vector<ProbeButton*> holds;
        bool bound = false;
        bool onHighlight = false;
        // The pad action it holds in a run (0: none), and whether the controller counts it as a
        // holder: it went down while the controls were on and the run was not paused, and the world
        // has not restarted since.
        int padAction = 0;
        bool holdsAction = false;
    };
    // One sequence's stage: the two screens, or a run's game scene; what each holder is doing.
    struct World {
        bool run = false;
        ProbeScreen* screens[2] = {};
        sg::SGScene* scenes[2] = {};
        sg::SGNode* hidingParent = nullptr;
        int front = 0;
        // Counts the screens shown: a press made under an older one is gone.
        int epoch = 0;
        std::map<int, FingerState> fingers;
        KeyState keys[kKeyCount];
        // A run's.
        RunNavigation navigation;
        KXPScreenScene* game = nullptr;
        KXPObjectAsset* spawners[kRunActionCount] = {};
        // Each action as its subscriber heard it (pressed, not yet released), and what it heard amiss.
        bool heard[kRunActionCount] = {};
        std::vector<std::string> misheard;
        // The run's controls that the controller counts as holders (pressed while the controls were on,
        // since the last restart), and the restarts and shot ends seen so far.
        std::set<ProbeButton*> controlHolds;
        std::set<ProbeButton*> selected;
        int resets = 0;
        int shotsEnded = 0;
        // The holders held after the last step, by kind.
        std::array<std::set<std::intptr_t>, kKindCount> held;
    };

    ProbeScreen* frontOf(World& world) {
        if (world.run) {
            return world.game != nullptr ? dynamic_cast<ProbeScreen*>(world.game->interfaceScreen()) : nullptr;
        }
        return world.screens[world.front];
    }

    void build(World& world) {
        for (int i = 0; i < 2; ++i) {
            world.scenes[i] = sg::SGScene::create();
            world.scenes[i]->retain();
            world.screens[i] = new ProbeScreen();
            world.scenes[i]->addChild(world.screens[i]);
            world.screens[i]->release();
        }
        ProbeScreen* first = world.screens[0];
        first->add("P", 100, 150, false, 75);
        first->add("Q", 160, 150, false, -1);
        first->add("R", 300, 150, true, 76);
        world.hidingParent = new sg::SGNode();
        first->nodeContainer()->addChild(world.hidingParent);
        world.hidingParent->release();
        first->add("S", 100, 60, true, -1, world.hidingParent);
        world.screens[1]->add("T", 200, 150, true, -1);
        world.screens[1]->add("U", 200, 60, false, 75);
        show(world, 0);
    }

    // The sample game's first world with its runner, on the test's heads-up display.
    void buildRun(World& world) {
        world.run = true;
        // The screens controller, made on a scene's first reset, takes the navigation and the world's
        // name over: made first.
        KXPScreensController::shared();
        KXPScreenScene::setNavigation(&world.navigation);
        KXPCurrentSceneName::setQuery(&worldOne);
        KXPSettingsController::shared()->setSelectedCharacter(0);
        KXPScoreStore::clear();
        sg::SGScene* scene = KXPScreenScene::createScene("World1");
        ASSERT_NE(scene, nullptr);
        world.scenes[0] = scene;
        scene->retain();
        present(scene);
        KXPCurrentSceneName::setQuery(&worldOne);
        world.game = dynamic_cast<KXPScreenScene*>(scene->getChildByTag(0));
        ASSERT_NE(world.game, nullptr);
        world.navigation.game = world.game;
        KXPInputController* input = world.game->inputController();
        ASSERT_FALSE(input->characterList().empty()) << "the world made no runner";
        // A dying runner's end of the shot, counted.
        KXPObjectAssetCharacter::Hooks hooks = KXPObjectAssetCharacter::hooks();
        hooks.releaseShoot = &endShot;
        KXPObjectAssetCharacter::setHooks(hooks);
        world.shotsEnded = g_shotsEnded;
        for (int i = 0; i < kRunActionCount; ++i) {
            // A spawner fired by the action shows whether it is held; a subscriber hears its starts
            // and ends, telling one from the other by the holders at that moment.
            world.spawners[i] = KXPObjectAsset::create(KXModelObjectAsset::create());
            world.spawners[i]->retain();
            input->addActionObject(world.spawners[i], kRunActions[i]);
            World* stage = &world;
            const int action = kRunActions[i];
            input->subscribe(action, &world.heard[i], [stage, input, i, action](sg::SGObject*) {
                const bool pressed = input->actionHolders().isHeld(action);
                if (pressed == stage->heard[i]) {
                    stage->misheard.push_back(std::string(kRunActionNames[i]) +
                                              (pressed ? " pressed twice without a release"
                                                       : " released with no press before"));
                }
                stage->heard[i] = pressed;
            }, 0);
        }
    }

    // Once for the runs: the sample game's models and pictures, its characters quick to restart
    // after a death (0.1 s) with two lives each.
    bool loadSample() {
        if (!kxtest::sampleGameWritten()) {
            return false;
        }
        std::string error;
        if (!kxtest::loadSampleGameFiles(&error)) {
            ADD_FAILURE() << error;
            return false;
        }
        sampleLoaded = true;
        KXModelController* store = KXModelController::shared();
        for (const auto& character : store->getModels<KXModelAssetCharacter>()) {
            if (auto* delay = dynamic_cast<KXAttributeFloat*>(character->attribute("Game Over Delay"))) {
                delay->setValue(0.1f, true);
            }
        }
        for (const auto& health : store->getModels<KXModelComponentHealth>()) {
            if (auto* lives = dynamic_cast<KXAttributeFloat*>(health->attribute("Lives"))) {
                lives->setValue(2.0f, true);
            }
        }
        return !store->getModels<KXModelAssetCharacter>().empty();
    }

    static int g_shotsEnded;
    static void endShot() {
        ++g_shotsEnded;
        KXPInputController::releaseCurrentShoot();
    }

    void present(sg::SGScene* scene) {
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        frame();
    }

    void show(World& world, int index) {
        world.front = index;
        ++world.epoch;
        for (KeyState& key : world.keys) {
            key.holds.clear();
        }
        present(world.scenes[index]);
    }

    void touch(World& world, Event::Kind kind, int finger) {
        FingerState& state = world.fingers[finger];
        if (state.touch == nullptr) {
            state.touch = new sg::SGTouch();
            state.epoch = world.epoch;
        }
        const sg::SGPoint view = state.at;
        state.touch->setTouchInfo(finger, view.x, view.y);
        g_event = Event{kind, director->convertToGL(view), {}};
        // The buttons this finger's end may act on: those its own press holds (the record's witness,
        // itself checked against the finger after every step); it must act on those that no key
        // holds as well, when shown and enabled.
        std::vector<ProbeButton*> mustAct;
        g_mayAct.clear();
        if (kind == Event::TouchEnded && frontOf(world) != nullptr) {
            for (ProbeButton* button : frontOf(world)->buttons) {
                if (sg::SGPressRecord::shared().holds(Holder{Source::Touch, finger, button->getParent()})) {
                    g_mayAct.push_back(button);
                    if (acts(button) && button->isEnabled() && button->isShownUpTo() && !heldByKey(world, button, -1)) {
                        mustAct.push_back(button);
                    }
                }
            }
        }
        g_actedNow.clear();
        auto* set = new sg::SGSet();
        set->addObject(state.touch);
        sg::SGTouchDispatcher* dispatcher = director->getTouchDispatcher();
        switch (kind) {
        case Event::TouchBegan: dispatcher->touchesBegan(set, nullptr); break;
        case Event::TouchMoved: dispatcher->touchesMoved(set, nullptr); break;
        case Event::TouchEnded: dispatcher->touchesEnded(set, nullptr); break;
        default: dispatcher->touchesCancelled(set, nullptr); break;
        }
        set->release();
        expectActed(mustAct, "the lift of its last finger");
        if (kind == Event::TouchEnded || kind == Event::TouchCancelled) {
            state.touch->release();
            world.fingers.erase(finger);
        }
        g_event = Event{};
        g_mayAct.clear();
    }

    static void expectActed(const std::vector<ProbeButton*>& mustAct, const char* when) {
        for (ProbeButton* button : mustAct) {
            if (!contains(g_actedNow, button)) {
                button->fault(std::string("did not act at ") + when);
            }
        }
    }

    // A control button of a run presses and releases its action instead of acting.
    static bool acts(const ProbeButton* button) { return button->action == 0; }
    // A key other than `except` holds the button to act.
    static bool heldByKey(const World& world, const ProbeButton* button, int except) {
        for (int k = 0; k < kKeyCount; ++k) {
            const KeyState& key = world.keys[k];
            if (k != except && key.down && key.epoch == world.epoch && contains(key.holds, button)) {
                return true;
            }
        }
        return false;
    }
    static bool heldByFinger(const ProbeButton* button) {
        for (const Holder& holder : sg::SGPressRecord::shared().holders(Source::Touch)) {
            if (holder.owner == button->getParent()) {
                return true;
            }
        }
        return false;
    }

    void keyDown(World& world, int index) {
        KeyState& key = world.keys[index];
        const kx::KeyCodes& codes = kKeys[index].codes;
        // Held keys do not repeat: a second down changes nothing.
        repeatedDowns += key.down ? 1 : 0;
        if (!key.down) {
            key = KeyState{};
            key.down = true;
            key.epoch = world.epoch;
            // With a run's controls off, a key presses no button, bound or highlighted.
            ProbeScreen* front = world.run && !world.game->inputController()->isEnabled() ? nullptr : frontOf(world);
            for (ProbeButton* button : front != nullptr ? front->buttons : std::vector<ProbeButton*>{}) {
                if (button->boundKey == codes.binding && button->isRunning() && button->reachable(front)) {
                    key.holds.push_back(button);
                }
            }
            key.bound = !key.holds.empty();
            if (!key.bound && isPressKey(codes) && front != nullptr) {
                for (ProbeButton* button : front->buttons) {
                    if (button->isHighlighted() && button->reachable(front)) {
                        key.holds.push_back(button);
                        key.onHighlight = true;
                    }
                }
            }
            if (world.run && !key.bound) {
                key.padAction = kKeys[index].padAction;
                // The run is paused exactly while its pause screen shows, above the heads-up display.
                const bool paused = world.navigation.stack.size() > 1;
                key.holdsAction = key.padAction != 0 && world.game->inputController()->isEnabled() && !paused;
            }
        }
        g_event = Event{Event::KeyDown, {}, codes};
        kx::KeyRouter::keyDown(codes);
        g_event = Event{};
    }

    void keyUp(World& world, int index) {
        KeyState& key = world.keys[index];
        g_mayAct.clear();
        std::vector<ProbeButton*> mustAct;
        if (key.down && key.epoch == world.epoch) {
            g_mayAct = key.holds;
            for (ProbeButton* button : key.holds) {
                if (acts(button) && button->reachable(frontOf(world)) && !heldByKey(world, button, index) &&
                    !heldByFinger(button)) {
                    mustAct.push_back(button);
                }
            }
        }
        key = KeyState{};
        g_actedNow.clear();
        g_event = Event{Event::KeyUp, {}, kKeys[index].codes};
        kx::KeyRouter::keyUp(kKeys[index].codes);
        g_event = Event{};
        expectActed(mustAct, "the release of its last key");
        g_mayAct.clear();
    }

    void tap(const kx::KeyCodes& codes) {
        g_event = Event{Event::KeyDown, {}, codes};
        kx::KeyRouter::keyDown(codes);
        g_event = Event{Event::KeyUp, {}, codes};
        kx::KeyRouter::keyUp(codes);
        g_event = Event{};
    }

    std::vector<int> fingersDown(const World& world) const {
        std::vector<int> down;
        for (const auto& entry : world.fingers) {
            down.push_back(entry.first);
        }
        return down;
    }

    void apply(World& world, const Step& step) {
        ProbeScreen* front = frontOf(world);
        const bool enabledBefore = world.run && world.game->inputController()->isEnabled();
        const bool fingerDown = world.fingers.count(step.a) != 0;
        switch (step.op) {
        case Op::TouchBegin:
            if (!fingerDown) {
                world.fingers[step.a].at = kPoints[step.b];
                touch(world, Event::TouchBegan, step.a);
            }
            break;
        case Op::TouchMove:
            if (fingerDown) {
                world.fingers[step.a].at = kPoints[step.b];
                touch(world, Event::TouchMoved, step.a);
            }
            break;
        case Op::TouchEnd:
        case Op::TouchCancel:
            if (fingerDown) {
                touch(world, step.op == Op::TouchEnd ? Event::TouchEnded : Event::TouchCancelled, step.a);
            }
            break;
        case Op::KeyDown: keyDown(world, step.a); break;
        case Op::KeyUp: keyUp(world, step.a); break;
        case Op::Arrow: {
            // As that arrow's key going down and up (one that is down already only comes up).
            static const int arrowKeys[] = {11, 12, 9, 10};
            keyDown(world, arrowKeys[step.a]);
            keyUp(world, arrowKeys[step.a]);
            break;
        }
        case Op::HideButton:
        case Op::GreyButton: {
            if (front == nullptr || front->buttons.empty()) {
                break;
            }
            ProbeButton* button = front->buttons[static_cast<std::size_t>(step.a) % front->buttons.size()];
            if (step.op == Op::HideButton) {
                button->setVisible(!button->isVisible());
            } else {
                button->setEnabled(!button->isEnabled());
            }
            break;
        }
        case Op::HideParent:
            if (world.hidingParent != nullptr) {
                world.hidingParent->setVisible(!world.hidingParent->isVisible());
            }
            break;
        case Op::SwitchScreen:
            if (!world.run) {
                show(world, 1 - world.front);
            }
            break;
        case Op::Alert: {
            // As the shell does when a panel opens: the held keys let go without acting (their
            // releases never reach the game), the held touches are cancelled.
            for (int k = 0; k < kKeyCount; ++k) {
                if (world.keys[k].down) {
                    world.keys[k] = KeyState{};
                    kx::KeyRouter::keyCancel(kKeys[k].codes);
                }
            }
            for (int finger : fingersDown(world)) {
                touch(world, Event::TouchCancelled, finger);
            }
            break;
        }
        case Op::Frame:
            if (front != nullptr) {
                front->update(1.0f / 60.0f);
            }
            break;
        case Op::Pause:
        case Op::Resume:
            if (world.run) {
                // The interface in front is rebuilt: a new screen.
                const std::size_t depth = world.navigation.stack.size();
                if (step.op == Op::Pause && step.a == 0) {
                    world.game->pauseGame(nullptr);
                } else if (step.op == Op::Pause) {
                    // As an interface screen switches with "Pause Current World": the pause asked
                    // for, then the pause screen built in front; over the heads-up display of a
                    // run still going, as the pause button.
                    if (depth == 1 && !world.game->isGameOver()) {
                        world.navigation.openUiConnection("Pause");
                        world.game->setPauseRequest(true);
                        world.game->rebuildInterface();
                    }
                } else {
                    tap(kEscape);
                }
                if (world.navigation.stack.size() != depth) {
                    ++world.epoch;
                    for (KeyState& key : world.keys) {
                        key.holds.clear();
                    }
                }
            }
            break;
        case Op::Run:
        case Op::Die:
        case Op::Switch:
            if (world.run) {
                if (step.op == Op::Die) {
                    world.game->inputController()->killCharacters();
                } else if (step.op == Op::Switch) {
                    KXPSettingsController* settings = KXPSettingsController::shared();
                    const int characters =
                        static_cast<int>(KXModelController::shared()->getModels<KXModelAssetCharacter>().size());
                    settings->setSelectedCharacter((settings->selectedCharacter() + 1) % characters);
                    world.game->scheduleGameRestart(KXPScreenScene::kRestartInterface);
                }
                const std::size_t depth = world.navigation.stack.size();
                const bool over = world.game->isGameOver();
                for (int frame = 0; frame < 4; ++frame) {
                    director->getScheduler()->update(1.0f / 60.0f);
                }
                runs.gameOvers += !over && world.game->isGameOver() ? 1 : 0;
                if (world.navigation.resets != world.resets) {
                    ++runs.restarts;
                    const std::vector<KXPObjectAssetCharacter*> runners = world.game->inputController()->characterList();
                    runs.restartsWithRunner += runners.empty() ? 0 : 1;
                    runs.otherCharacters += KXPSettingsController::shared()->selectedCharacter() != 0 ? 1 : 0;
                }
                // A restart rebuilds the heads-up display: a new screen.
                if (world.navigation.resets != world.resets || world.navigation.stack.size() != depth) {
                    ++world.epoch;
                    for (KeyState& key : world.keys) {
                        key.holds.clear();
                    }
                }
            }
            break;
        }
        if (world.run) {
            followRunHolders(world, enabledBefore);
        }
    }

    // The controller's holders after a step: a restart ends every hold (the keys still down hold
    // nothing more), a dying runner ends the shot whoever holds it, a control pressed while the
    // controls were on holds its action until it lets go.
    void followRunHolders(World& world, bool enabledBefore) {
        const bool restarted = world.navigation.resets != world.resets;
        const bool shotEnded = g_shotsEnded != world.shotsEnded;
        world.resets = world.navigation.resets;
        world.shotsEnded = g_shotsEnded;
        for (KeyState& key : world.keys) {
            if (restarted || (shotEnded && key.padAction == KXPInputActionShoot)) {
                key.holdsAction = false;
            }
        }
        std::set<ProbeButton*> holds;
        std::set<ProbeButton*> selected;
        ProbeScreen* front = frontOf(world);
        for (ProbeButton* button : front != nullptr ? front->buttons : std::vector<ProbeButton*>{}) {
            if (button->action == 0 || !button->isSelected()) {
                continue;
            }
            selected.insert(button);
            const bool held = world.selected.count(button) != 0 ? world.controlHolds.count(button) != 0 : enabledBefore;
            if (held && !restarted && !(shotEnded && button->action == KXPInputActionShoot)) {
                holds.insert(button);
            }
        }
        world.controlHolds = std::move(holds);
        world.selected = std::move(selected);
    }

    // The record against each holder, after every step: a finger's press only while it is down on
    // the button under it, on the screen it began on; a key's press exactly while it is down; a press
    // key's hold of the highlight only while it is down; nothing selected that nobody holds. The
    // button's press is over once nobody holds it: what acts later needs a new press.
    void checkStep(World& world, std::vector<std::string>& faults) {
        sg::SGPressRecord& record = sg::SGPressRecord::shared();
        ProbeScreen* front = frontOf(world);
        for (Source source : {Source::Touch, Source::Resting}) {
            const char* kind = source == Source::Touch ? "finger " : "resting finger ";
            for (const Holder& holder : record.holders(source)) {
                const int finger = static_cast<int>(holder.id);
                const auto found = world.fingers.find(finger);
                ProbeButton* button = front != nullptr ? front->buttonOfMenu(holder.owner) : nullptr;
                if (found == world.fingers.end()) {
                    faults.push_back(kind + std::to_string(finger) + " still holds a press after it ended");
                } else if (button == nullptr || found->second.epoch != world.epoch) {
                    faults.push_back(kind + std::to_string(finger) + " holds a press of a screen that went");
                } else if (source == Source::Touch && !button->covers(director->convertToGL(found->second.at))) {
                    faults.push_back(kind + std::to_string(finger) + " holds " + button->name +
                                     " after sliding off it");
                }
            }
        }
        for (int k = 0; k < kKeyCount; ++k) {
            const KeyState& key = world.keys[k];
            const Holder holder = kx::KeyRouter::holderOf(kKeys[k].codes);
            if (record.holds(holder) != key.down) {
                faults.push_back(std::string("key ") + kKeys[k].name +
                                 (key.down ? " down but not recorded" : " up but still recorded"));
            }
            const Holder onHighlight = KXPInputKeyTarget::highlightHoldOf(holder);
            const bool shouldHold = key.down && key.onHighlight && key.epoch == world.epoch;
            if (record.holds(onHighlight) && !key.down) {
                faults.push_back(std::string("key ") + kKeys[k].name + " up but still holds the highlighted button");
            } else if (shouldHold && record.screenOf(onHighlight) == nullptr) {
                faults.push_back(std::string("key ") + kKeys[k].name + " lost its hold of the highlighted button");
            }
        }
        for (int k = 0; k < 2 && !world.run; ++k) {
            for (ProbeButton* button : world.screens[k]->buttons) {
                checkButton(button, faults);
            }
        }
        if (world.run && front != nullptr) {
            for (ProbeButton* button : front->buttons) {
                checkButton(button, faults);
            }
            checkRunActions(world, faults);
        }
    }

    static void checkButton(ProbeButton* button, std::vector<std::string>& faults) {
        if (sg::SGPressRecord::shared().holderCount(button) == 0) {
            if (button->isSelected()) {
                faults.push_back(button->name + ": selected with no holder");
            }
            button->open = false;
        }
    }

    // In a run each action is held while a key or a control that the controller counts holds it,
    // and starts at its first holder and ends at its last: its subscriber heard a press before each
    // release and holds it heard exactly while it is held, its spawner fires exactly then, and no
    // hold outlives its holder. A spawner that a restart took off was let go before, and is put back.
    void checkRunActions(World& world, std::vector<std::string>& faults) {
        KXPInputController* input = world.game->inputController();
        const KXPInputActionHolders& record = input->actionHolders();
        ProbeScreen* front = frontOf(world);
        for (const std::string& fault : world.misheard) {
            faults.push_back(fault);
        }
        world.misheard.clear();
        for (int i = 0; i < kRunActionCount; ++i) {
            const int action = kRunActions[i];
            bool held = false;
            int down = 0;
            for (const KeyState& key : world.keys) {
                if (key.down && key.padAction == action) {
                    ++down;
                    held = held || key.holdsAction;
                }
            }
            for (ProbeButton* button : front != nullptr ? front->buttons : std::vector<ProbeButton*>{}) {
                if (button->action == action && button->isSelected()) {
                    ++down;
                    held = held || world.controlHolds.count(button) != 0;
                }
            }
            const std::vector<KXPObjectAsset*> spawners = input->actionObjects(action);
            const bool registered = std::find(spawners.begin(), spawners.end(), world.spawners[i]) != spawners.end();
            if (record.holdCount(action) > down) {
                faults.push_back(std::string(kRunActionNames[i]) + " held by " + std::to_string(record.holdCount(action)) +
                                 " holders with " + std::to_string(down) + " down");
            }
            if (record.isHeld(action) != held) {
                faults.push_back(std::string(kRunActionNames[i]) +
                                 (held ? " let go while still held" : " held with no holder"));
            } else if (world.heard[i] != held) {
                faults.push_back(std::string(kRunActionNames[i]) + (held ? " held with its press unheard"
                                                                         : " let go with its release unheard"));
            } else if (registered ? world.spawners[i]->isTriggered() != held : world.spawners[i]->isTriggered()) {
                faults.push_back(std::string(kRunActionNames[i]) + "'s spawner " +
                                 (world.spawners[i]->isTriggered() ? "fires with the action let go" : "idle while held"));
            }
            if (!registered) {
                input->addActionObject(world.spawners[i], action);
            }
        }
    }

    // Which holders of each kind hold after the step (fingers and keys by number, highlights by
    // button, controls by button).
    std::array<std::set<std::intptr_t>, kKindCount> holdersNow(World& world) {
        sg::SGPressRecord& record = sg::SGPressRecord::shared();
        std::array<std::set<std::intptr_t>, kKindCount> now;
        for (const Holder& holder : record.holders(Source::Touch)) {
            now[Finger].insert(holder.id);
        }
        for (const Holder& holder : record.holders(Source::Resting)) {
            now[RestingFinger].insert(holder.id);
        }
        for (const Holder& holder : record.holders(Source::Highlight)) {
            now[Highlight].insert(static_cast<std::intptr_t>(holder.id));
        }
        for (int k = 0; k < kKeyCount; ++k) {
            const KeyState& key = world.keys[k];
            if (key.down && key.epoch == world.epoch && key.bound) {
                now[BoundKey].insert(k);
            }
            if (key.down && key.epoch == world.epoch && key.onHighlight) {
                now[PressKey].insert(k);
            }
            if (key.down && key.holdsAction) {
                now[RunKey].insert(k);
            }
        }
        if (ProbeScreen* front = frontOf(world); world.run && front != nullptr) {
            for (ProbeButton* button : front->buttons) {
                if (button->isSelected()) {
                    now[RunControl].insert(reinterpret_cast<std::intptr_t>(button));
                }
            }
        }
        return now;
    }

    void tally(World& world, const Step& step, Tally* counts) {
        std::array<std::set<std::intptr_t>, kKindCount> now = holdersNow(world);
        if (counts != nullptr) {
            for (int kind = 0; kind < kKindCount; ++kind) {
                for (std::intptr_t id : world.held[kind]) {
                    if (now[kind].count(id) == 0) {
                        ++(*counts)[kind][endOf(step.op, static_cast<Kind>(kind))];
                    }
                }
            }
        }
        world.held = std::move(now);
    }

    // Every holder ends: fingers lift where they are, keys come up, the highlight goes.
    void endEverything(World& world) {
        for (int finger : fingersDown(world)) {
            touch(world, Event::TouchEnded, finger);
        }
        for (int k = 0; k < kKeyCount; ++k) {
            if (world.keys[k].down) {
                keyUp(world, k);
            }
        }
        for (ProbeScreen* screen : world.screens) {
            for (ProbeButton* button : screen != nullptr ? screen->buttons : std::vector<ProbeButton*>{}) {
                button->setHighlighted(false);
            }
        }
        if (ProbeScreen* front = frontOf(world); world.run && front != nullptr) {
            for (ProbeButton* button : front->buttons) {
                button->setHighlighted(false);
            }
        }
    }

    void checkEnd(World& world, std::vector<std::string>& faults) {
        sg::SGPressRecord& record = sg::SGPressRecord::shared();
        for (ProbeScreen* screen : {world.screens[0], world.screens[1], frontOf(world)}) {
            for (ProbeButton* button : screen != nullptr ? screen->buttons : std::vector<ProbeButton*>{}) {
                if (record.holderCount(button) != 0 || button->isSelected()) {
                    faults.push_back(button->name + ": still held once every holder ended");
                }
            }
        }
        for (Source source : kSources) {
            if (!record.holders(source).empty()) {
                faults.push_back("a press of source " + std::to_string(static_cast<int>(source)) +
                                 " is still recorded");
            }
        }
    }

    void tearDown(World& world) {
        director->replaceScene(sg::SGScene::create());
        frame();
        for (sg::SGScene* scene : world.scenes) {
            if (scene != nullptr) {
                scene->release();
            }
        }
        for (KXPObjectAsset* spawner : world.spawners) {
            if (spawner != nullptr) {
                spawner->release();
            }
        }
        sg::SGPoolManager::sharedPoolManager()->pop();
        KXPScreenScene::setNavigation(nullptr);
        // Anything a fault left recorded goes, so that the next sequence starts clean.
        sg::SGPressRecord& record = sg::SGPressRecord::shared();
        for (Source source : kSources) {
            for (const Holder& holder : record.holders(source)) {
                record.release(holder);
            }
        }
    }

    // Plays a sequence on a new stage (two screens, or a run), checking every step; once every
    // holder has ended, nothing may be held. `next` gives each step in turn, seeing the stage, and
    // false once the sequence is over. Answers the faults found; the names of the buttons that acted,
    // once for each activation, go to `acted` when given, the ends of holds to `counts`.
    template <class Next>
    std::vector<std::string> play(bool run, Next next, std::vector<Step>& steps, std::string* acted = nullptr,
                                  Tally* counts = nullptr) {
        std::vector<std::string> faults;
        g_faults = &faults;
        auto world = std::make_unique<World>();
        if (run) {
            buildRun(*world);
        } else {
            build(*world);
        }
        Step step{Op::Frame};
        const bool built = world->scenes[0] != nullptr && (!run || world->game != nullptr);
        while (built && next(*world, step)) {
            steps.push_back(step);
            apply(*world, step);
            checkStep(*world, faults);
            tally(*world, step, counts);
        }
        if (built) {
            endEverything(*world);
            checkStep(*world, faults);
            checkEnd(*world, faults);
        }
        for (ProbeScreen* screen : world->screens) {
            if (screen == nullptr || acted == nullptr) {
                continue;
            }
            for (ProbeButton* button : screen->buttons) {
                *acted += std::string(static_cast<std::size_t>(button->activations), button->name[0]);
            }
        }
        tearDown(*world);
        g_faults = nullptr;
        // A fault that stays is found at every later step: each is told once.
        std::vector<std::string> once;
        for (const std::string& fault : faults) {
            if (std::find(once.begin(), once.end(), fault) == once.end()) {
                once.push_back(fault);
            }
        }
        return once;
    }

    std::vector<std::string> play(const std::vector<Step>& given, std::string* acted) {
        std::size_t at = 0;
        std::vector<Step> steps;
        return play(false, [&](World&, Step& step) {
            if (at == given.size()) {
                return false;
            }
            step = given[at++];
            return true;
        }, steps, acted);
    }

    sg::SGDirector* director = nullptr;
    // Keys that went down again while down.
    int repeatedDowns = 0;
    // The sample game is loaded (for the runs).
    bool sampleLoaded = false;
    // What the runs went through: restarts (with a runner, with another character than the first),
    // and games ended.
    struct RunCounts {
        int restarts = 0;
        int restartsWithRunner = 0;
        int otherCharacters = 0;
        int gameOvers = 0;
    } runs;
};

int PressInterleavings::g_shotsEnded = 0;

struct NamedCase {
    const char* name;
    std::vector<Step> steps;
    // The buttons that act, once for each activation.
    const char* acted;
};

void PrintTo(const NamedCase& c, std::ostream* os) {
    *os << c.name;
}

// Sequences that found faults.
const NamedCase kFound[] = {
    // A finger from empty space onto P, whose menu waits; a second finger pressed and lifted on P.
    {"SecondFingerOnANonSwallowingButton",
     {{Op::TouchBegin, 1, 6}, {Op::TouchMove, 1, 0}, {Op::TouchBegin, 2, 0}, {Op::TouchEnd, 2}, {Op::TouchEnd, 1}},
     "P"},
    {"SecondFingerOnANonSwallowingButtonFirstLiftsFirst",
     {{Op::TouchBegin, 1, 6}, {Op::TouchMove, 1, 0}, {Op::TouchBegin, 2, 0}, {Op::TouchEnd, 1}, {Op::TouchEnd, 2}},
     "P"},
    // The same, the second finger on the overlap, where Q's menu claims it too.
    {"SecondFingerOnTwoMenus",
     {{Op::TouchBegin, 1, 6}, {Op::TouchMove, 1, 1}, {Op::TouchBegin, 2, 1}, {Op::TouchEnd, 2}, {Op::TouchEnd, 1}},
     "PQ"},
    // Return and Space held together on the highlighted button (Up highlights P; Right then Q).
    {"TwoPressKeysOnTheHighlight", {{Op::Arrow, 0}, {Op::KeyDown, 0}, {Op::KeyDown, 1}, {Op::KeyUp, 0}, {Op::KeyUp, 1}},
     "P"},
    {"AAndXOnTheHighlight",
     {{Op::Arrow, 0}, {Op::Arrow, 3}, {Op::KeyDown, 2}, {Op::KeyDown, 3}, {Op::KeyUp, 3}, {Op::KeyUp, 2}}, "Q"},
    // Return down with nothing highlighted, an arrow, Return up.
    {"APressKeyOnNothingThenAnArrow", {{Op::KeyDown, 0}, {Op::Arrow, 0}, {Op::KeyUp, 0}}, ""},
};

class PressInterleavingsFound : public PressInterleavings, public ::testing::WithParamInterface<NamedCase> {};

TEST_P(PressInterleavingsFound, HoldsEndAndEachPressActsOnce) {
    std::string acted;
    const std::vector<std::string> faults = play(GetParam().steps, &acted);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults) << "\n" << describe(GetParam().steps);
    EXPECT_EQ(acted, GetParam().acted);
}

INSTANTIATE_TEST_SUITE_P(Cases, PressInterleavingsFound, ::testing::ValuesIn(kFound),
                         [](const ::testing::TestParamInfo<NamedCase>& info) { return std::string(info.param.name); });

// Random sequences from one seed, each step drawn from the stage as it stands: ends go mostly to
// fingers and keys that are down, and a finger often comes from empty space onto a button that lets
// touches through, where a second finger lands and the first comes to rest.
class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    int below(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    int oneOf(const std::vector<int>& list) {
        return list[static_cast<std::size_t>(below(static_cast<int>(list.size())))];
    }

    void start() {
        m_length = 6 + below(18);
        m_queue.clear();
    }

    template <class World>
    bool next(const World& world, bool run, Step& step) {
        if (!m_queue.empty()) {
            step = m_queue.front();
            m_queue.erase(m_queue.begin());
            return true;
        }
        if (m_length-- <= 0) {
            return false;
        }
        // In a run, the world runs now and then (mostly), its runner dies or another is chosen.
        if (run && below(100) < 20) {
            const int kind = below(10);
            step = {kind < 6 ? Op::Run : (kind < 9 ? Op::Die : Op::Switch)};
            return true;
        }
        std::vector<int> down;
        std::vector<int> up;
        for (int finger = 1; finger <= kFingers; ++finger) {
            (world.fingers.count(finger) != 0 ? down : up).push_back(finger);
        }
        std::vector<int> held;
        for (int k = 0; k < kKeyCount; ++k) {
            if (world.keys[k].down) {
                held.push_back(k);
            }
        }
        const int pick = below(100);
        if (pick < 12 && up.size() >= 2) {
            // The first finger comes from empty space onto P, the overlap or Q (the run's J, the
            // overlap or F), or U on the second screen; a second lands beside it.
            const int target = run || world.front == 0 ? below(3) : 5;
            const int first = oneOf(up);
            up.erase(std::find(up.begin(), up.end(), first));
            const int second = oneOf(up);
            step = {Op::TouchBegin, first, kNowhere};
            m_queue = {{Op::TouchMove, first, target}, {Op::TouchBegin, second, target}};
            return true;
        }
        auto fingerFor = [&](bool wantDown) {
            const std::vector<int>& from = wantDown ? down : up;
            return from.empty() || below(5) == 0 ? 1 + below(kFingers) : oneOf(from);
        };
        if (pick < 22) {
            step = {Op::TouchBegin, fingerFor(false), below(kPointCount)};
        } else if (pick < 30) {
            step = {Op::TouchMove, fingerFor(true), below(kPointCount)};
        } else if (pick < 38) {
            step = {Op::TouchEnd, fingerFor(true)};
        } else if (pick < 44) {
            step = {Op::TouchCancel, fingerFor(true)};
        } else if (pick < 58) {
            // Mostly the press keys and the bound keys; again while down now and then.
            const int key = !held.empty() && below(6) == 0 ? oneOf(held)
                            : below(3) == 0                ? below(kKeyCount)
                                                           : (below(2) == 0 ? below(kPressKeys) : 5 + below(4));
            step = {Op::KeyDown, key};
        } else if (pick < 70) {
            step = {Op::KeyUp, held.empty() || below(8) == 0 ? below(kKeyCount) : oneOf(held)};
        } else if (pick < 78) {
            step = {Op::Arrow, below(4)};
        } else if (pick < 81) {
            step = {Op::HideButton, below(4)};
        } else if (pick < 84) {
            step = {Op::GreyButton, below(4)};
        } else if (pick < 86) {
            step = {Op::HideParent};
        } else if (pick < 91) {
            step = {run ? (below(2) == 0 ? Op::Pause : Op::Resume) : Op::SwitchScreen};
            // Every other pause comes by a screen switch (an event observer's, a screen jump's).
            if (step.op == Op::Pause) {
                step.a = m_pauses++ % 2;
            }
        } else if (pick < 95) {
            step = {Op::Alert};
        } else {
            step = {Op::Frame};
        }
        return true;
    }

private:
    std::mt19937 m_random;
    int m_length = 0;
    int m_pauses = 0;
    std::vector<Step> m_queue;
};

std::string tallyTable(const Tally& counts) {
    std::ostringstream out;
    for (int kind = 0; kind < kKindCount; ++kind) {
        out << kKindNames[kind] << ":";
        for (int end = 0; end < kEndCount; ++end) {
            out << " " << kEndNames[end] << " " << counts[kind][end];
        }
        out << "\n";
    }
    return out.str();
}

// A few thousand random sequences on the two screens, then some runs of the sample's first world; a
// failing one is printed to be kept as a named case. Every kind of holder and every way a hold ends
// comes hundreds of times.
TEST_F(PressInterleavings, RandomSequencesFollowEveryHolder) {
    if (!loadSample()) {
        GTEST_SKIP() << "the sample game is not written under " << kxtest::gamesFolder();
    }
    Generator generator(59);
    Tally counts{};
    int failed = 0;
    std::size_t activations = 0;
    constexpr int kSequences = 3000;
    constexpr int kRuns = 1200;
    for (int sequence = 0; sequence < kSequences + kRuns; ++sequence) {
        const bool run = sequence >= kSequences;
        std::vector<Step> steps;
        std::string acted;
        bool started = false;
        const std::vector<std::string> faults = play(
            run,
            [&](World& world, Step& step) {
                if (!started) {
                    generator.start();
                    started = true;
                }
                return generator.next(world, run, step);
            },
            steps, &acted, &counts);
        activations += acted.size();
        // The first few failing sequences are told; all are counted, and the counts below stay whole.
        if (!faults.empty() && ++failed <= 3) {
            ADD_FAILURE() << (run ? "run " : "sequence ") << sequence << ": " << ::testing::PrintToString(faults)
                          << "\n" << describe(steps);
        }
    }
    EXPECT_EQ(failed, 0) << "sequences that failed";
    // The runs' runners die and the world restarts, each time with a runner, often another character;
    // some games end.
    EXPECT_GE(g_shotsEnded, 300) << "deaths";
    EXPECT_GE(runs.restarts, 300);
    EXPECT_EQ(runs.restartsWithRunner, runs.restarts);
    EXPECT_GE(runs.otherCharacters, 100);
    EXPECT_GE(runs.gameOvers, 10);
    // The sequences do press buttons, and press keys again without an up.
    EXPECT_GT(activations, static_cast<std::size_t>(kSequences / 3));
    EXPECT_GE(repeatedDowns, 200);
    // Each kind of holder ends in each of its ways often enough to be tried: a change that starves
    // one shows here.
    struct Minimum {
        Kind kind;
        End end;
        int least;
    };
    const Minimum minimums[] = {
        {Finger, Lift, 400},           {Finger, Cancel, 300},          {Finger, SlideOff, 300},
        {Finger, ScreenChange, 400},   {Finger, AlertEnd, 400},        {Finger, PauseEnd, 60},
        {RestingFinger, Lift, 300},    {RestingFinger, Cancel, 200},   {RestingFinger, ScreenChange, 300},
        {RestingFinger, AlertEnd, 300}, {RestingFinger, PauseEnd, 40},
        {BoundKey, Lift, 200},         {BoundKey, ScreenChange, 100},  {BoundKey, AlertEnd, 100},
        {PressKey, Lift, 120},         {PressKey, ScreenChange, 70},   {PressKey, AlertEnd, 70},
        {Highlight, SlideOff, 350},    {Highlight, ScreenChange, 350}, {Highlight, PauseEnd, 50},
        {Highlight, Hidden, 40},
        {RunKey, Lift, 200},           {RunKey, AlertEnd, 100},        {RunKey, Restart, 50},
        {RunControl, Lift, 120},       {RunControl, Cancel, 40},       {RunControl, SlideOff, 40},
        {RunControl, Restart, 150},
        {RunControl, PauseEnd, 120},   {RunControl, AlertEnd, 150},
    };
    int byKind[kKindCount] = {};
    int byEnd[kEndCount] = {};
    for (int kind = 0; kind < kKindCount; ++kind) {
        for (int end = 0; end < kEndCount; ++end) {
            byKind[kind] += counts[kind][end];
            byEnd[end] += counts[kind][end];
        }
        EXPECT_GE(byKind[kind], 300) << kKindNames[kind] << "\n" << tallyTable(counts);
    }
    for (End end : {Lift, Cancel, SlideOff, ScreenChange, AlertEnd, PauseEnd}) {
        EXPECT_GE(byEnd[end], 300) << kEndNames[end] << "\n" << tallyTable(counts);
    }
    for (const Minimum& minimum : minimums) {
        EXPECT_GE(counts[minimum.kind][minimum.end], minimum.least)
            << kKindNames[minimum.kind] << " ended by " << kEndNames[minimum.end] << "\n" << tallyTable(counts);
    }
}

} // namespace
