// The press record as a whole under interleavings of every kind of input: fingers on one or two
// menus (swallowing and not) that begin, move on and off, end and are cancelled; keys bound to
// buttons; the press keys Return, Space, A and X on the highlight; arrows moving the highlight;
// screens that go and come back; alerts that take the keys and touches; buttons and parents that
// hide or grey out. Two small screens of real buttons sit on the director's stage, keys go through
// the key router, touches through the touch dispatcher. After every sequence, once every holder has
// ended: nothing is still held; a button acted only at an end (a finger's or a key's) and at most
// once for each press that began on it (a finger beginning or moving onto it, its bound key, or a
// press key while it was highlighted); nothing acted without such a press.

#include <cstddef>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/KeyCodes.h"
#include "app/KeyRouter.h"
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
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPScreenKeyTarget.h"
#include "tests/engine/GLTestContext.h"

namespace {

using Holder = sg::SGPressRecord::Holder;
using Source = sg::SGPressRecord::Source;

constexpr float kWinWidth = 400.0f;
constexpr float kWinHeight = 300.0f;

// What the input in hand is, for the buttons to judge their starts and activations by.
struct Event {
    enum Kind { None, TouchBegan, TouchMoved, TouchEnded, TouchCancelled, KeyDown, KeyUp } kind = None;
    sg::SGPoint at;      // a touch's point in GL coordinates
    kx::KeyCodes keys;   // a key's codes
};

Event g_event;
std::vector<std::string>* g_faults = nullptr;

bool isPressKey(const kx::KeyCodes& keys) {
    return keys.engine == 23 || keys.engine == 96 || keys.engine == 99;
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
        if (g_event.kind != Event::TouchEnded && g_event.kind != Event::KeyUp) {
            fault("acted at no end of a finger or key");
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

    void fault(const std::string& what) {
        if (g_faults != nullptr) {
            g_faults->push_back(name + ": " + what);
        }
    }

    std::string name;
    int boundKey;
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
        if (boundKey >= 0) {
            KXPInputController::registerKeyButton(boundKey, button);
        }
        buttons.push_back(button);
        button->release();
        return button;
    }

    std::vector<ProbeButton*> buttons;
};

enum class Op {
    TouchBegin,   // finger a at point b
    TouchMove,    // finger a to point b
    TouchEnd,     // finger a where it is
    TouchCancel,  // finger a
    KeyDown,      // key a
    KeyUp,        // key a
    Arrow,        // arrow a tapped
    HideButton,   // button a of the screen in front hides or shows again
    GreyButton,   // button a greys out or comes back
    HideParent,   // the parent of the first screen's fourth button hides or shows again
    SwitchScreen, // the screen in front goes; the other one comes
    Alert,        // an alert opens: held keys and touches are cancelled
    Frame,        // a frame of the screen in front (the highlight leaves what hid)
};

struct Step {
    Op op;
    int a = 0;
    int b = 0;
};

// View points (origin top left) in a 400 x 300 window. First screen: P at x 60-140 and Q at 120-200
// (overlapping, neither swallowing), R at 260-340 (swallowing), all y 130-170; S at 60-140, y 40-80,
// swallowing, under a parent that hides. Second screen: T at x 160-240, y 130-170, swallowing; U
// at 160-240, y 40-80, not swallowing.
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

// Return, Space, the controller's A and X, K (bound to P and U), L (bound to R).
const kx::KeyCodes kKeys[] = {{23, 0x1000004}, {23, 32}, {96, 96}, {99, 99}, {39, 75}, {40, 76}};
constexpr int kKeyCount = sizeof(kKeys) / sizeof(kKeys[0]);
const char* const kKeyNames[] = {"Return", "Space", "A", "X", "K", "L"};
const kx::KeyCodes kArrows[] = {{19, 0x1000013}, {20, 0x1000015}, {21, 0x1000012}, {22, 0x1000014}};
constexpr int kFingers = 3;

std::string describe(const std::vector<Step>& steps) {
    static const char* const names[] = {"touch-begin", "touch-move", "touch-end", "touch-cancel", "key-down",
                                        "key-up",      "arrow",      "hide",      "grey",         "hide-parent",
                                        "switch",      "alert",      "frame"};
    std::ostringstream out;
    for (const Step& step : steps) {
        out << names[static_cast<int>(step.op)];
        if (step.op == Op::KeyDown || step.op == Op::KeyUp) {
            out << " " << kKeyNames[step.a];
        } else if (step.op == Op::TouchBegin || step.op == Op::TouchMove) {
            out << " " << step.a << " (" << kPoints[step.b].x << ", " << kPoints[step.b].y << ")";
        } else if (step.op != Op::SwitchScreen && step.op != Op::Alert && step.op != Op::Frame &&
                   step.op != Op::HideParent) {
            out << " " << step.a;
        }
        out << "; ";
    }
    return out.str();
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
        KXPInputController::purge();
    }

    // The director's frame that switches to a presented scene.
    void frame() {
        director->pause();
        director->mainLoop();
        director->resume();
    }

    // Plays the steps on two new screens, then ends every holder; answers the faults found, and
    // the names of the buttons that acted, once for each activation, in `acted` when given.
    std::vector<std::string> play(const std::vector<Step>& steps, std::string* acted = nullptr) {
        std::vector<std::string> faults;
        g_faults = &faults;
        World world;
        build(world);
        for (const Step& step : steps) {
            apply(world, step);
        }
        endEverything(world);
        check(world, faults);
        for (ProbeScreen* screen : world.screens) {
            for (ProbeButton* button : screen->buttons) {
                if (acted != nullptr) {
                    for (int i = 0; i < button->activations; ++i) {
                        *acted += button->name;
                    }
                }
            }
        }
        tearDown(world);
        g_faults = nullptr;
        return faults;
    }

private:
    struct World {
        ProbeScreen* screens[2] = {};
        sg::SGScene* scenes[2] = {};
        sg::SGNode* hidingParent = nullptr;
        int front = 0;
        std::map<int, sg::SGTouch*> touches; // fingers down
        std::map<int, sg::SGPoint> at;       // their view points
        bool keyDown[kKeyCount] = {};
    };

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

    void show(World& world, int index) {
        world.front = index;
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(world.scenes[index]);
        } else {
            director->replaceScene(world.scenes[index]);
        }
        frame();
    }

    void touch(World& world, Event::Kind kind, int finger) {
        sg::SGTouch*& touch = world.touches[finger];
        if (touch == nullptr) {
            touch = new sg::SGTouch();
        }
        const sg::SGPoint view = world.at[finger];
        touch->setTouchInfo(finger, view.x, view.y);
        g_event = Event{kind, director->convertToGL(view), {}};
        auto* set = new sg::SGSet();
        set->addObject(touch);
        sg::SGTouchDispatcher* dispatcher = director->getTouchDispatcher();
        switch (kind) {
        case Event::TouchBegan: dispatcher->touchesBegan(set, nullptr); break;
        case Event::TouchMoved: dispatcher->touchesMoved(set, nullptr); break;
        case Event::TouchEnded: dispatcher->touchesEnded(set, nullptr); break;
        default: dispatcher->touchesCancelled(set, nullptr); break;
        }
        set->release();
        if (kind == Event::TouchEnded || kind == Event::TouchCancelled) {
            touch->release();
            world.touches.erase(finger);
            world.at.erase(finger);
        }
        g_event = Event{};
    }

    void key(bool down, const kx::KeyCodes& keys) {
        g_event = Event{down ? Event::KeyDown : Event::KeyUp, {}, keys};
        if (down) {
            kx::KeyRouter::keyDown(keys);
        } else {
            kx::KeyRouter::keyUp(keys);
        }
        g_event = Event{};
    }

    void apply(World& world, const Step& step) {
        ProbeScreen* front = world.screens[world.front];
        const bool fingerDown = world.touches.count(step.a) != 0;
        switch (step.op) {
        case Op::TouchBegin:
            if (!fingerDown) {
                world.at[step.a] = kPoints[step.b];
                touch(world, Event::TouchBegan, step.a);
            }
            break;
        case Op::TouchMove:
            if (fingerDown) {
                world.at[step.a] = kPoints[step.b];
                touch(world, Event::TouchMoved, step.a);
            }
            break;
        case Op::TouchEnd:
        case Op::TouchCancel:
            if (fingerDown) {
                touch(world, step.op == Op::TouchEnd ? Event::TouchEnded : Event::TouchCancelled, step.a);
            }
            break;
        case Op::KeyDown:
        case Op::KeyUp:
            if (world.keyDown[step.a] != (step.op == Op::KeyUp)) {
                break;
            }
            world.keyDown[step.a] = step.op == Op::KeyDown;
            key(step.op == Op::KeyDown, kKeys[step.a]);
            break;
        case Op::Arrow:
            key(true, kArrows[step.a]);
            key(false, kArrows[step.a]);
            break;
        case Op::HideButton:
        case Op::GreyButton: {
            ProbeButton* button = front->buttons[static_cast<std::size_t>(step.a) % front->buttons.size()];
            if (step.op == Op::HideButton) {
                button->setVisible(!button->isVisible());
            } else {
                button->setEnabled(!button->isEnabled());
            }
            break;
        }
        case Op::HideParent:
            world.hidingParent->setVisible(!world.hidingParent->isVisible());
            break;
        case Op::SwitchScreen:
            show(world, 1 - world.front);
            break;
        case Op::Alert: {
            // As the shell does when a panel opens: the held keys let go without acting (their
            // releases never reach the game), the held touches are cancelled.
            for (int k = 0; k < kKeyCount; ++k) {
                if (world.keyDown[k]) {
                    world.keyDown[k] = false;
                    kx::KeyRouter::keyCancel(kKeys[k]);
                }
            }
            std::vector<int> fingers;
            for (const auto& entry : world.touches) {
                fingers.push_back(entry.first);
            }
            for (int finger : fingers) {
                touch(world, Event::TouchCancelled, finger);
            }
            break;
        }
        case Op::Frame:
            front->update(1.0f / 60.0f);
            break;
        }
    }

    // Every holder ends: fingers lift where they are, keys come up, the highlight goes.
    void endEverything(World& world) {
        std::vector<int> fingers;
        for (const auto& entry : world.touches) {
            fingers.push_back(entry.first);
        }
        for (int finger : fingers) {
            touch(world, Event::TouchEnded, finger);
        }
        for (int k = 0; k < kKeyCount; ++k) {
            if (world.keyDown[k]) {
                world.keyDown[k] = false;
                key(false, kKeys[k]);
            }
        }
        for (ProbeScreen* screen : world.screens) {
            for (ProbeButton* button : screen->buttons) {
                button->setHighlighted(false);
            }
        }
    }

    static void check(World& world, std::vector<std::string>& faults) {
        sg::SGPressRecord& record = sg::SGPressRecord::shared();
        for (ProbeScreen* screen : world.screens) {
            for (ProbeButton* button : screen->buttons) {
                if (record.holderCount(button) != 0 || button->isSelected()) {
                    faults.push_back(button->name + ": still held once every holder ended");
                }
            }
        }
        for (Source source : {Source::Key, Source::Touch, Source::Highlight, Source::Emulation, Source::HighlightKey,
                              Source::Resting}) {
            if (!record.holders(source).empty()) {
                faults.push_back("a press of source " + std::to_string(static_cast<int>(source)) +
                                 " is still recorded");
            }
        }
    }

    void tearDown(World& world) {
        for (ProbeScreen* screen : world.screens) {
            for (ProbeButton* button : screen->buttons) {
                KXPInputController::unregisterKeyButton(button->boundKey, button);
            }
        }
        director->replaceScene(sg::SGScene::create());
        frame();
        for (sg::SGScene* scene : world.scenes) {
            scene->release();
        }
        sg::SGPoolManager::sharedPoolManager()->pop();
        // Anything a fault left recorded goes, so that the next sequence starts clean.
        sg::SGPressRecord& record = sg::SGPressRecord::shared();
        for (Source source : {Source::Key, Source::Touch, Source::Highlight, Source::Emulation, Source::HighlightKey,
                              Source::Resting}) {
            for (const Holder& holder : record.holders(source)) {
                record.release(holder);
            }
        }
    }

    sg::SGDirector* director = nullptr;
};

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

// A few thousand random sequences from one seed; a failing one is printed to be kept as a named case.
TEST_F(PressInterleavings, RandomSequencesLeaveNothingHeldAndActOncePerPress) {
    std::mt19937 random(59);
    auto below = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    constexpr int kSequences = 3000;
    int failed = 0;
    std::size_t activations = 0;
    for (int sequence = 0; sequence < kSequences && failed < 3; ++sequence) {
        std::vector<Step> steps;
        const int length = 4 + below(14);
        for (int i = 0; i < length; ++i) {
            const int pick = below(100);
            Step step{Op::Frame};
            if (pick < 16) {
                step = {Op::TouchBegin, 1 + below(kFingers), below(kPointCount)};
            } else if (pick < 28) {
                step = {Op::TouchMove, 1 + below(kFingers), below(kPointCount)};
            } else if (pick < 38) {
                step = {Op::TouchEnd, 1 + below(kFingers)};
            } else if (pick < 41) {
                step = {Op::TouchCancel, 1 + below(kFingers)};
            } else if (pick < 56) {
                step = {Op::KeyDown, below(kKeyCount)};
            } else if (pick < 70) {
                step = {Op::KeyUp, below(kKeyCount)};
            } else if (pick < 79) {
                step = {Op::Arrow, below(4)};
            } else if (pick < 83) {
                step = {Op::HideButton, below(4)};
            } else if (pick < 87) {
                step = {Op::GreyButton, below(4)};
            } else if (pick < 89) {
                step = {Op::HideParent};
            } else if (pick < 92) {
                step = {Op::SwitchScreen};
            } else if (pick < 94) {
                step = {Op::Alert};
            }
            steps.push_back(step);
        }
        std::string acted;
        const std::vector<std::string> faults = play(steps, &acted);
        activations += acted.size();
        if (!faults.empty()) {
            ++failed;
            ADD_FAILURE() << "sequence " << sequence << ": " << ::testing::PrintToString(faults) << "\n"
                          << describe(steps);
        }
    }
    // The sequences do press buttons: about one in three acts.
    EXPECT_GT(activations, static_cast<std::size_t>(kSequences / 5));
}

} // namespace
