/*
 * Drives menus and their items with synthetic touches and compares the log of selections and
 * activations with what is expected. Touches go through the shared director's dispatcher to the
 * menus and then to a catch-all layer below; an item's selected state follows a process-wide press
 * record, in which several holders, such as fingers, keys and a highlight, may hold the same item.
 * The fixtures therefore have to leave the dispatcher and the record clear, or one test's touches
 * and presses would carry over into the next. Later tests cover a sprite item's three images.
 */
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director/SGDirector.h"
#include "engine/nodes/SGLayer.h"
#include "engine/menus/SGMenu.h"
#include "engine/menus/SGMenuItem.h"
#include "engine/menus/SGMenuItemSprite.h"
#include "engine/menus/SGPressRecord.h"
#include "engine/base/SGSet.h"
#include "engine/input/SGTouch.h"
#include "engine/input/SGTouchDispatcher.h"

using sg::SGDirector;
using sg::SGMenu;
using sg::SGMenuItem;
using sg::SGMenuItemSprite;
using sg::SGNode;
using sg::SGPoint;
using sg::SGSize;

namespace {

using Log = std::vector<std::string>;

// Logs its selection events and its activation (through its own callback).
class LogItem : public SGMenuItem {
public:
    LogItem(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {
        // The item is its own target, so an activation comes back to tapped and enters the same
        // log as the selection events, which fixes their order relative to each other. The log is
        // borrowed and has to outlive the calls.
        initWithTarget(this, SG_MENU_SELECTOR(LogItem::tapped));
        // With its centre on its position, an item at (-20, 0) from the centre of a 100 x 100
        // window covers x 20 to 40 and y 40 to 60.
        setContentSize(SGSize(20, 20));
    }
    void selected() override {
        // Calls are logged, not state changes, so a redundant selected or unselected call would
        // show up as an extra entry.
        SGMenuItem::selected();
        m_log->push_back(m_name + " selected");
    }
    void unselected() override {
        SGMenuItem::unselected();
        m_log->push_back(m_name + " unselected");
    }
    void tapped(SGObject* sender) {
        EXPECT_EQ(sender, this);
        m_log->push_back(m_name + " activated");
    }

private:
    std::string m_name;
    Log* m_log;
};

// One-by-one layer at priority 0 (below every menu) that claims and logs each touch it begins.
class BelowLayer : public sg::SGLayer {
public:
    explicit BelowLayer(Log* log) : m_log(log) {
        init();
        setTouchMode(kTouchesOneByOne);
        setTouchEnabled(true);
    }
    // Claims by returning true, but logs beginnings alone: a touch that a swallowing menu claims
    // leaves no entry here.
    bool touchBegan(sg::SGTouch*, sg::SGEvent*) override {
        m_log->push_back("below began");
        return true;
    }

private:
    Log* m_log;
};

// View points (origin top left) of a 100 x 100 window; the menu's origin sits at the window centre.
struct At {
    float x;
    float y;
};
// Relative to the window centre these are (-20, 0) and (20, 0), the centres of A and B, and (0,
// -40), where no item lies.
constexpr At kOnA{30, 50};
constexpr At kOnB{70, 50};
constexpr At kEmpty{50, 90};

enum Kind { kBegan, kMoved, kEnded, kCancelled };

struct Step {
    Kind kind;
    int id;
    At at;
};

// Hands the step's touch to the dispatcher as the GL view does, one touch object per id (kept in
// touches, released by their owner).
void dispatchTouch(std::map<int, sg::SGTouch*>& touches, const Step& step) {
    // Looking up a new id inserts a null pointer, which the next lines fill through the reference.
    // Reusing the object keeps a finger the same touch across its steps, and the map's owner has
    // to release it.
    sg::SGTouch*& touch = touches[step.id];
    if (!touch) {
        touch = new sg::SGTouch();
    }
    touch->setTouchInfo(step.id, step.at.x, step.at.y);
    // The set is a fresh one for each step and is given up at the end; the touch itself stays with
    // the map.
    auto* set = new sg::SGSet();
    set->addObject(touch);
    sg::SGTouchDispatcher* dispatcher = SGDirector::sharedDirector()->getTouchDispatcher();
    switch (step.kind) {
    case kBegan: dispatcher->touchesBegan(set, nullptr); break;
    case kMoved: dispatcher->touchesMoved(set, nullptr); break;
    case kEnded: dispatcher->touchesEnded(set, nullptr); break;
    case kCancelled: dispatcher->touchesCancelled(set, nullptr); break;
    }
    set->release();
}

// A menu (items A left, B right) in a parent node, and a catch-all layer below it.
class MenuTouchFixture {
public:
    explicit MenuTouchFixture(bool swallows) {
        SGDirector* director = SGDirector::sharedDirector();
        // The window size comes first because a menu takes its size and centre position from it
        // when created.
        director->setWinSize(SGSize(100, 100));
        director->setProjection(SGDirector::kProjection2D);
        parent = new SGNode();
        menu = SGMenu::create(swallows);
        a = new LogItem("A", &log);
        b = new LogItem("B", &log);
        a->setPosition(SGPoint(-20, 0));
        b->setPosition(SGPoint(20, 0));
        menu->addChild(a);
        menu->addChild(b);
        // The menu now holds the items, so the constructor's references are given up; a and b stay
        // usable as long as the menu keeps them.
        a->release();
        b->release();
        parent->addChild(menu);
        below = new BelowLayer(&log);
        below->onEnter();
        parent->onEnter();
    }
    ~MenuTouchFixture() {
        for (auto& entry : touches) {
            entry.second->release();
        }
        // Leaving the stage comes before the releases, so the registrations and presses are gone
        // while the nodes still exist.
        parent->onExit();
        below->onExit();
        below->release();
        parent->release();
    }

    void send(const Step& step) { dispatchTouch(touches, step); }

    Log log;
    SGNode* parent;
    SGMenu* menu;
    LogItem* a;
    LogItem* b;
    BelowLayer* below;
    std::map<int, sg::SGTouch*> touches;
};

// One row of the table: setup, when not null, changes the entered fixture before the first step,
// and expected is the whole log, so entries that shouldn't occur fail the case too.
struct TouchCase {
    const char* name;
    bool swallows;
    void (*setup)(MenuTouchFixture&);
    std::vector<Step> steps;
    Log expected;
};

// Found by GoogleTest through argument-dependent lookup, so a failing case prints its name rather
// than its raw bytes.
void PrintTo(const TouchCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuTouch : public ::testing::TestWithParam<TouchCase> {};

TEST_P(MenuTouch, Sequence) {
    const TouchCase& c = GetParam();
    MenuTouchFixture f(c.swallows);
    if (c.setup) {
        c.setup(f);
    }
    for (const Step& step : c.steps) {
        f.send(step);
    }
    EXPECT_EQ(f.log, c.expected);
    EXPECT_FALSE(f.a->isSelected());
    EXPECT_FALSE(f.b->isSelected());
    // The record outlives the fixture, so a hold left behind here would count in later cases.
    EXPECT_EQ(sg::SGPressRecord::shared().holderCount(f.a) + sg::SGPressRecord::shared().holderCount(f.b), 0u);
}

// In SecondFingerIsNotClaimed the menu is busy with finger 0, so finger 1 falls through to the
// layer and its later steps leave A alone. A non-swallowing menu that takes a touch logs ahead of
// the layer, as in OtherTouchEndDoesNotActivate: A selected, then below began. In
// EarlierChildWinsOverlap B moves to x 25 to 45, so both items cover x = 30 and A, added first,
// takes the press. In SecondFingerActsOnceAndEachEndLetsGoOfItsOwnHold the second finger's end
// activates A while the first still holds it, so A unselected comes last.
const TouchCase kTouchCases[] = {
    {"TapActivates", true, nullptr, {{kBegan, 0, kOnA}, {kEnded, 0, kOnA}},
     {"A selected", "A unselected", "A activated"}},
    {"DragToOtherItemActivatesIt", true, nullptr, {{kBegan, 0, kOnA}, {kMoved, 0, kOnB}, {kEnded, 0, kOnB}},
     {"A selected", "A unselected", "B selected", "B unselected", "B activated"}},
    {"DragOffNeverActivates", true, nullptr, {{kBegan, 0, kOnA}, {kMoved, 0, kEmpty}, {kEnded, 0, kEmpty}},
     {"A selected", "A unselected"}},
    {"DragOffAndBackActivates", true, nullptr,
     {{kBegan, 0, kOnA}, {kMoved, 0, kEmpty}, {kMoved, 0, kOnA}, {kEnded, 0, kOnA}},
     {"A selected", "A unselected", "A selected", "A unselected", "A activated"}},
    {"CancelUnselectsWithoutActivation", true, nullptr, {{kBegan, 0, kOnA}, {kCancelled, 0, kOnA}},
     {"A selected", "A unselected"}},
    {"SecondFingerIsNotClaimed", true, nullptr,
     {{kBegan, 0, kOnA}, {kBegan, 1, kOnB}, {kMoved, 1, kOnA}, {kEnded, 1, kOnB}, {kEnded, 0, kOnA}},
     {"A selected", "below began", "A unselected", "A activated"}},
    {"SwallowingMenuLetsEmptySpacePass", true, nullptr, {{kBegan, 0, kEmpty}, {kMoved, 0, kOnA}, {kEnded, 0, kOnA}},
     {"below began"}},
    {"NonSwallowingMenuFollowsTouchFromEmptySpace", false, nullptr,
     {{kBegan, 0, kEmpty}, {kMoved, 0, kOnA}, {kEnded, 0, kOnA}},
     {"below began", "A selected", "A unselected", "A activated"}},
    {"DisabledItemIsNotFound", true, [](MenuTouchFixture& f) { f.a->setEnabled(false); },
     {{kBegan, 0, kOnA}, {kEnded, 0, kOnA}}, {"below began"}},
    {"InvisibleItemIsNotFound", true, [](MenuTouchFixture& f) { f.a->setVisible(false); },
     {{kBegan, 0, kOnA}, {kMoved, 0, kOnB}, {kEnded, 0, kOnB}}, {"below began"}},
    {"DragOntoDisabledItemUnselects", true, [](MenuTouchFixture& f) { f.b->setEnabled(false); },
     {{kBegan, 0, kOnA}, {kMoved, 0, kOnB}, {kEnded, 0, kOnB}}, {"A selected", "A unselected"}},
    {"DisabledMenuClaimsNothing", false, [](MenuTouchFixture& f) { f.menu->setEnabled(false); },
     {{kBegan, 0, kOnA}, {kEnded, 0, kOnA}}, {"below began"}},
    {"InvisibleAncestorBlocksPress", true, [](MenuTouchFixture& f) { f.parent->setVisible(false); },
     {{kBegan, 0, kOnA}, {kEnded, 0, kOnA}}, {"below began"}},
    {"EarlierChildWinsOverlap", true, [](MenuTouchFixture& f) { f.b->setPosition(SGPoint(-15, 0)); },
     {{kBegan, 0, kOnA}, {kEnded, 0, kOnA}}, {"A selected", "A unselected", "A activated"}},
    {"OtherTouchEndDoesNotActivate", false, nullptr,
     {{kBegan, 1, kEmpty}, {kBegan, 0, kOnA}, {kEnded, 1, kEmpty}, {kEnded, 0, kOnA}},
     {"below began", "A selected", "below began", "A unselected", "A activated"}},
    // A finger from empty space onto A leaves the non-swallowing menu waiting: it follows a second
    // finger on A instead, whose end acts; the first one's hold rests until it lifts.
    {"SecondFingerActsOnceAndEachEndLetsGoOfItsOwnHold", false, nullptr,
     {{kBegan, 0, kEmpty}, {kMoved, 0, kOnA}, {kBegan, 1, kOnA}, {kEnded, 1, kOnA}, {kEnded, 0, kOnA}},
     {"below began", "A selected", "below began", "A activated", "A unselected"}},
    {"SecondFingerOutlastsTheFirst", false, nullptr,
     {{kBegan, 0, kEmpty}, {kMoved, 0, kOnA}, {kBegan, 1, kOnA}, {kEnded, 0, kOnA}, {kEnded, 1, kOnA}},
     {"below began", "A selected", "below began", "A unselected", "A activated"}},
    {"SecondFingerOnTheOtherItem", false, nullptr,
     {{kBegan, 0, kEmpty}, {kMoved, 0, kOnA}, {kBegan, 1, kOnB}, {kEnded, 1, kOnB}, {kEnded, 0, kOnA}},
     {"below began", "A selected", "B selected", "below began", "B unselected", "B activated", "A unselected"}},
    {"ARestingFingerMovesNothingAndIsCancelled", false, nullptr,
     {{kBegan, 0, kEmpty}, {kMoved, 0, kOnA}, {kBegan, 1, kOnA}, {kMoved, 0, kOnB}, {kCancelled, 0, kOnB},
      {kEnded, 1, kOnA}},
     {"below began", "A selected", "below began", "A unselected", "A activated"}},
};

// GoogleTest builds the test name from this, so case names have to be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, MenuTouch, ::testing::ValuesIn(kTouchCases),
                         [](const ::testing::TestParamInfo<TouchCase>& info) { return std::string(info.param.name); });

TEST(Menu, InitialGeometryAndRegistration) {
    SGDirector::sharedDirector()->setWinSize(SGSize(120, 80));
    SGMenu* menu = SGMenu::create(true);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(menu->isTouchEnabled());
    EXPECT_EQ(menu->getTouchPriority(), sg::kSGMenuHandlerPriority);
    EXPECT_EQ(menu->getTouchMode(), sg::SGLayer::kTouchesOneByOne);
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(menu->getContentSize().equals(SGSize(120, 80)));
    // Half of 120 x 80: the position is the window centre, and since the anchor is ignored the
    // children's coordinates start there.
    EXPECT_TRUE(menu->getPosition().equals(SGPoint(60, 40)));
    EXPECT_TRUE(menu->isCascadeColorEnabled());
    EXPECT_TRUE(menu->isCascadeOpacityEnabled());

    Log log;
    auto* a = new LogItem("A", &log);
    auto* b = new LogItem("B", &log);
    // The list ends at the null pointer, and each item's place in it becomes its z order.
    SGMenu* listed = SGMenu::create(a, b, nullptr);
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(listed->getChildrenCount(), 2u);
    EXPECT_EQ(a->getParent(), listed);
    EXPECT_EQ(a->getZOrder(), 0);
    EXPECT_EQ(b->getZOrder(), 1);
    a->release();
    b->release();
}

TEST(Menu, ExitAndRemovalForgetTheSelectedItem) {
    {
        MenuTouchFixture f(true);
        f.send({kBegan, 0, kOnA});
        // The exit lets go of the held item without activating it, and entering again registers
        // the menu anew, so the end of finger 0 finds no one who claimed its beginning.
        f.parent->onExit();
        EXPECT_EQ(f.log, (Log{"A selected", "A unselected"}));
        f.parent->onEnter();
        f.send({kEnded, 0, kOnA});
        EXPECT_EQ(f.log.size(), 2u) << "the touch was dropped with the menu's registration";
        f.send({kBegan, 1, kOnB});
        f.send({kEnded, 1, kOnB});
        EXPECT_EQ(f.log.back(), "B activated") << "waiting again after the exit";
    }
    {
        MenuTouchFixture f(true);
        f.send({kBegan, 0, kOnA});
        // From here on this block doesn't read f.a: the fixture gave up its own reference, so
        // removal may destroy the item.
        f.menu->removeChild(f.a, true);
        f.send({kEnded, 0, kOnA});
        EXPECT_EQ(f.log, (Log{"A selected", "A unselected"})) << "the removed item is let go, not activated";
    }
    {
        MenuTouchFixture f(true);
        f.send({kBegan, 0, kOnA});
        f.menu->removeAllChildren();
        f.send({kEnded, 0, kOnA});
        EXPECT_EQ(f.log, (Log{"A selected", "A unselected"}));
    }
}

// The press record: an item is selected by its first holder and unselected by its last; each
// release hands back only the items its own press held, and acts on one only as its last holder
// (the highlight's hold neither acts nor keeps others from acting).
TEST(PressRecord, EachHolderTakesAwayOnlyItsOwnPressAndTheLastActs) {
    using Holder = sg::SGPressRecord::Holder;
    using Source = sg::SGPressRecord::Source;
    const Holder key{Source::Key, 82};
    const Holder highlight{Source::Highlight, 1};
    const Holder finger{Source::Touch, 7};
    // Just the addresses matter: they set apart two holders that share the source and id of one
    // finger.
    int menus[2] = {};
    const Holder fingerInOne{Source::Touch, 7, &menus[0]};
    const Holder fingerInOther{Source::Touch, 7, &menus[1]};
    sg::SGPressRecord& record = sg::SGPressRecord::shared();
    MenuTouchFixture f(true);
    struct Change {
        bool down;
        Holder holder;
        const char* name;
    };
    // In the second case the key acts while the highlight still holds A, because a highlight's
    // hold doesn't count against being the last; A unselected then waits for the highlight's
    // release. In the third the finger lifts while the key holds A, so it gets nothing back and
    // the key acts.
    const struct {
        const char* name;
        std::vector<Change> steps; // on A
        Log expected;
    } cases[] = {
        {"the highlight passes over a key's press",
         {{true, key, "key"}, {true, highlight, "highlight"}, {false, highlight, "highlight"}, {false, key, "key"}},
         {"A selected", "A unselected", "key acts"}},
        {"a key over the highlight's hold",
         {{true, highlight, "highlight"}, {true, key, "key"}, {false, key, "key"}, {false, highlight, "highlight"}},
         {"A selected", "key acts", "A unselected"}},
        {"a finger, then a key; the finger lifts first",
         {{true, finger, "finger"}, {true, key, "key"}, {false, finger, "finger"}, {false, key, "key"}},
         {"A selected", "A unselected", "key acts"}},
        {"a key, then a finger; the key lets go first",
         {{true, key, "key"}, {true, finger, "finger"}, {false, key, "key"}, {false, finger, "finger"}},
         {"A selected", "A unselected", "finger acts"}},
        {"one finger followed by two menus: each menu's press is its own",
         {{true, fingerInOne, "one"}, {true, fingerInOther, "other"}, {false, fingerInOne, "one"},
          {false, fingerInOther, "other"}},
         {"A selected", "A unselected", "other acts"}},
        {"a release of nothing", {{false, key, "key"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the log is cleared here, and the check at the end that
        // nobody holds A keeps them independent.
        f.log.clear();
        for (const Change& change : c.steps) {
            if (change.down) {
                record.press(change.holder, f.parent, f.a);
                continue;
            }
            // A release unselects the item, if this was its last holder, before it returns, so A
            // unselected stands ahead of the entry written here.
            const sg::SGPressRecord::Released released = record.release(change.holder);
            if (!released.items.empty()) {
                EXPECT_EQ(released.items, std::vector<SGMenuItem*>{f.a});
                f.log.push_back(std::string(change.name) + " acts");
            }
            EXPECT_FALSE(record.holds(change.holder));
        }
        EXPECT_EQ(f.log, c.expected);
        EXPECT_EQ(record.holderCount(f.a), 0u);
    }
}

// Two non-swallowing menus, each on a screen of its own, both follow one finger: P's menu on the
// first screen, R's on the second (R's is served first, registered last at the same priority).
class TwoMenusFixture {
public:
    // overlap: P spans x 10-50 and R 40-80; else P 10-40 and R 60-90; both y 40-60.
    explicit TwoMenusFixture(bool overlap) {
        SGDirector* director = SGDirector::sharedDirector();
        director->setWinSize(SGSize(100, 100));
        director->setProjection(SGDirector::kProjection2D);
        p = addScreen(0, "P", overlap ? SGPoint(-20, 0) : SGPoint(-25, 0), overlap ? 40.0f : 30.0f);
        r = addScreen(1, "R", overlap ? SGPoint(10, 0) : SGPoint(25, 0), overlap ? 40.0f : 30.0f);
        // Entering in this order registers P's menu before R's; the expected logs depend on it.
        for (SGNode* screen : screens) {
            screen->onEnter();
        }
    }
    ~TwoMenusFixture() {
        for (auto& entry : touches) {
            entry.second->release();
        }
        for (int i = 0; i < 2; ++i) {
            // A screen that already left has had its exit, so it is just released.
            if (shown[i]) {
                screens[i]->onExit();
            }
            screens[i]->release();
        }
    }

    // The screen goes as a screen goes: its presses are let go, then it leaves the stage.
    void leave(int screen) {
        sg::SGPressRecord::shared().screenGone(screens[screen]);
        screens[screen]->onExit();
        shown[screen] = false;
    }

    void send(Kind kind, At at) { dispatchTouch(touches, Step{kind, 0, at}); }

    Log log;
    SGNode* screens[2] = {};
    bool shown[2] = {true, true};
    LogItem* p = nullptr;
    LogItem* r = nullptr;
    std::map<int, sg::SGTouch*> touches;

private:
    LogItem* addScreen(int index, const char* name, SGPoint at, float width) {
        screens[index] = new SGNode();
        // Neither menu may swallow, or the one served first would keep the finger from the other.
        SGMenu* menu = SGMenu::create(false);
        auto* item = new LogItem(name, &log);
        item->setContentSize(SGSize(width, 20));
        item->setPosition(at);
        menu->addChild(item);
        item->release();
        screens[index]->addChild(menu);
        return item;
    }
};

TEST(PressRecord, TwoMenusOnOneFingerEachLetGoOnlyOfTheirOwnItem) {
    // x = 45 lies in the shared stretch 40 to 50 of the overlapping layout, while 20 is in P alone
    // and 70 in R alone in either layout.
    constexpr At kBoth{45, 50};
    constexpr At kPOnly{20, 50};
    constexpr At kROnly{70, 50};
    // Steps: a touch change, or (kind -1) screen `at.x` leaving.
    struct Change {
        int kind;
        At at;
    };
    // R's menu handles a change first, which explains the orders: sliding from P to R selects R
    // before P is let go, while sliding from R to P lets go of R before P is selected. In the
    // apart rows the menu that finds no item under the finger still follows it, so it can pick up
    // its own item later.
    const struct {
        const char* name;
        bool overlap;
        std::vector<Change> steps;
        Log expected;
    } cases[] = {
        {"overlapping, moved off R onto P alone", true, {{kBegan, kBoth}, {kMoved, kPOnly}, {kEnded, kPOnly}},
         {"R selected", "P selected", "R unselected", "P unselected", "P activated"}},
        {"overlapping, moved off P onto R alone", true, {{kBegan, kBoth}, {kMoved, kROnly}, {kEnded, kROnly}},
         {"R selected", "P selected", "P unselected", "R unselected", "R activated"}},
        {"apart, slid from P to R", false, {{kBegan, kPOnly}, {kMoved, kROnly}, {kEnded, kROnly}},
         {"P selected", "R selected", "P unselected", "R unselected", "R activated"}},
        {"apart, slid from R to P", false, {{kBegan, kROnly}, {kMoved, kPOnly}, {kEnded, kPOnly}},
         {"R selected", "R unselected", "P selected", "P unselected", "P activated"}},
        {"overlapping, cancelled", true, {{kBegan, kBoth}, {kCancelled, kBoth}},
         {"R selected", "P selected", "R unselected", "P unselected"}},
        {"R's screen leaves while P holds", true, {{kBegan, kBoth}, {-1, {1, 0}}, {kEnded, kBoth}},
         {"R selected", "P selected", "R unselected", "P unselected", "P activated"}},
        {"P's screen leaves while R holds", true, {{kBegan, kBoth}, {-1, {0, 0}}, {kEnded, kBoth}},
         {"R selected", "P selected", "P unselected", "R unselected", "R activated"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoMenusFixture f(c.overlap);
        for (const Change& change : c.steps) {
            if (change.kind < 0) {
                // For a leaving screen at.x carries the index, so it is 0 for P and 1 for R.
                f.leave(static_cast<int>(change.at.x));
            } else {
                f.send(static_cast<Kind>(change.kind), change.at);
            }
        }
        EXPECT_EQ(f.log, c.expected);
        EXPECT_FALSE(f.p->isSelected());
        EXPECT_FALSE(f.r->isSelected());
        EXPECT_EQ(sg::SGPressRecord::shared().holderCount(f.p), 0u);
        EXPECT_EQ(sg::SGPressRecord::shared().holderCount(f.r), 0u);
    }
}

// A screen that goes lets go of every press on it, which then comes up nowhere; an item that leaves
// the stage or is destroyed is let go alike, and a finger's end then activates nothing.
TEST(PressRecord, AScreenOrAnItemThatGoesReleasesItsPresses) {
    using Holder = sg::SGPressRecord::Holder;
    using Source = sg::SGPressRecord::Source;
    sg::SGPressRecord& record = sg::SGPressRecord::shared();
    const Holder key{Source::Key, 65};
    const Holder bare{Source::Key, 66};
    {
        MenuTouchFixture f(true);
        record.press(key, f.parent, f.a);
        // This press is tied to the screen and holds no item, so it can show that the screen alone
        // is enough to mark it as gone.
        record.press(bare, f.parent);
        // Having no screen, the highlight's press is passed over by screenGone below and keeps A
        // selected until the item itself leaves the stage.
        record.press(Holder{Source::Highlight, 2}, nullptr, f.a);
        record.screenGone(f.parent);
        EXPECT_EQ(f.log, (Log{"A selected"})) << "the highlight holds it still";
        f.parent->onExit();
        EXPECT_EQ(f.log, (Log{"A selected", "A unselected"})) << "released once, when its last holder went";
        // Both keys are still down as far as the record knows, so their releases are reported,
        // marked with the lost screen and without items to act on.
        for (const Holder& holder : {key, bare}) {
            const sg::SGPressRecord::Released released = record.release(holder);
            EXPECT_TRUE(released.pressed);
            EXPECT_TRUE(released.screenGone);
            EXPECT_TRUE(released.items.empty());
        }
        EXPECT_EQ(record.holderCount(f.a), 0u);
        EXPECT_TRUE(record.holders(Source::Highlight).empty()) << "the highlight held only its item";
        // Balances the exit above, since the fixture's destructor makes the parent leave again.
        f.parent->onEnter();
    }
    {
        // Hidden between the finger's down and up: released, not activated.
        MenuTouchFixture f(true);
        f.send({kBegan, 0, kOnA});
        f.a->setVisible(false);
        f.send({kEnded, 0, kOnA});
        EXPECT_EQ(f.log, (Log{"A selected", "A unselected"}));
    }
    {
        // Destroyed while a key holds it: forgotten without a call.
        Log log;
        auto* item = new LogItem("C", &log);
        record.press(key, nullptr, item);
        // This gives up the test's reference while the key still holds the item; the log staying
        // at C selected shows that unselected isn't called on an object being destroyed.
        item->release();
        const sg::SGPressRecord::Released released = record.release(key);
        EXPECT_TRUE(released.pressed);
        EXPECT_TRUE(released.items.empty());
        EXPECT_EQ(log, (Log{"C selected"}));
    }
}

// Who heard a press stays with it until its release, whatever the press holds meanwhile or
// wherever its screen went: a press nobody heard, or a holder hearing before it was recorded, comes
// out unheard.
TEST(PressRecord, APressKeepsWhoHeardItUntilItsRelease) {
    using Holder = sg::SGPressRecord::Holder;
    using Source = sg::SGPressRecord::Source;
    sg::SGPressRecord& record = sg::SGPressRecord::shared();
    const Holder heard{Source::Key, 71};
    const Holder unheard{Source::Key, 72};
    const Holder early{Source::Key, 73};
    MenuTouchFixture f(true);
    // Hearing has to follow the press it belongs to: no press is recorded for this holder yet, so
    // the 5 is lost and its release reports 0.
    record.hear(early, 5);
    for (const Holder& holder : {heard, unheard, early}) {
        record.press(holder, f.parent);
    }
    record.hear(heard, 7);
    // A second press by the same holder adds an item to it and must not reset who heard it.
    record.press(heard, nullptr, f.a);
    record.screenGone(f.parent);
    const struct {
        Holder holder;
        std::uint64_t heardBy;
    } cases[] = {{heard, 7}, {unheard, 0}, {early, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder.id);
        const sg::SGPressRecord::Released released = record.release(c.holder);
        EXPECT_TRUE(released.pressed);
        EXPECT_EQ(released.heardBy, c.heardBy);
        // The first release ended the press, so a second finds nothing and reports 0, the value
        // for nobody.
        EXPECT_EQ(record.release(c.holder).heardBy, 0u) << "released once";
    }
}

TEST(MenuItem, ActivationNeedsEnabledTargetAndCallback) {
    Log log;
    auto* item = new LogItem("A", &log);
    // Of the four activations in this test, this one alone gets through; the others lack the
    // enabled state, the target or the callback, one at a time.
    item->activate();
    item->setEnabled(false);
    item->activate();
    item->setEnabled(true);
    item->setTarget(nullptr, SG_MENU_SELECTOR(LogItem::tapped));
    item->activate();
    item->setTarget(item, nullptr);
    item->activate();
    EXPECT_EQ(log, (Log{"A activated"}));
    item->registerScriptTapHandler(5);
    EXPECT_EQ(item->getScriptTapHandler(), 5);
    item->unregisterScriptTapHandler();
    EXPECT_EQ(item->getScriptTapHandler(), 0);
    item->release();
}

// Visibility of the normal, selected and disabled images.
std::string shown(SGMenuItemSprite* item) {
    // A dash stands for an image that is hidden or missing alike, so N-- is also what an item with
    // a normal image alone gives.
    std::string s;
    s += item->getNormalImage() && item->getNormalImage()->isVisible() ? "N" : "-";
    s += item->getSelectedImage() && item->getSelectedImage()->isVisible() ? "S" : "-";
    s += item->getDisabledImage() && item->getDisabledImage()->isVisible() ? "D" : "-";
    return s;
}

SGNode* image(float w, float h) {
    auto* node = new SGNode();
    node->setContentSize(SGSize(w, h));
    // Hands the reference to the autorelease pool, so the node lives on just as long as the pool
    // or another owner holds it.
    node->autorelease();
    return node;
}

TEST(MenuItemSprite, ImagesAndVisibility) {
    SGNode* normal = image(30, 10);
    SGNode* pressed = image(5, 5);
    SGNode* disabled = image(6, 6);
    SGMenuItemSprite* item = SGMenuItemSprite::create(normal, pressed, disabled, nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    // The item takes its size from the normal image; the smaller images don't affect it. The tags
    // 1, 2 and 3 checked below identify the three image slots.
    EXPECT_TRUE(item->getContentSize().equals(SGSize(30, 10)));
    EXPECT_TRUE(item->getAnchorPoint().equals(SGPoint(0.5f, 0.5f)));
    EXPECT_EQ(item->getChildByTag(1), normal);
    EXPECT_EQ(item->getChildByTag(2), pressed);
    EXPECT_EQ(item->getChildByTag(3), disabled);
    EXPECT_TRUE(normal->getAnchorPoint().equals(SGPoint(0, 0)));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isCascadeOpacityEnabled());
    EXPECT_EQ(shown(item), "N--");

    item->selected();
    EXPECT_EQ(shown(item), "-S-");
    item->unselected();
    EXPECT_EQ(shown(item), "N--");
    item->setEnabled(false);
    EXPECT_EQ(shown(item), "--D");
    item->setEnabled(true);
    EXPECT_EQ(shown(item), "N--");

    item->setSelectedImage(normal);
    EXPECT_EQ(item->getSelectedImage(), pressed) << "the normal image is refused as selected image";
    item->setSelectedImage(pressed);
    EXPECT_EQ(item->getChildrenCount(), 3u) << "setting the current image again changes nothing";
    EXPECT_EQ(pressed->getParent(), item);

    SGNode* replacement = image(8, 4);
    // Kept alive by hand: the item drops its reference when the image is replaced, and the parent
    // is read afterwards.
    pressed->retain();
    item->setSelectedImage(replacement);
    EXPECT_EQ(pressed->getParent(), nullptr);
    EXPECT_EQ(item->getChildByTag(2), replacement);
    pressed->release();

    SGNode* wider = image(40, 12);
    item->setNormalImage(wider);
    EXPECT_TRUE(item->getContentSize().equals(SGSize(40, 12)));
    EXPECT_EQ(item->getChildrenCount(), 3u);
    EXPECT_EQ(shown(item), "N--");
}

TEST(MenuItemSprite, WithoutSelectedOrDisabledImageTheNormalOneStays) {
    SGMenuItemSprite* item = SGMenuItemSprite::create(image(10, 10), nullptr, nullptr, nullptr, nullptr);
    // The state and the look part here: the item is selected although the normal image stays
    // visible, as there is no selected image to take its place.
    item->selected();
    EXPECT_EQ(shown(item), "N--");
    EXPECT_TRUE(item->isSelected());
    item->setEnabled(false);
    EXPECT_EQ(shown(item), "N--");
}

// A selected item whose images are replaced or whose enabled state flips (a lock opening under a
// key highlight) still looks selected; once disabled the disabled image wins.
TEST(MenuItemSprite, ASelectedItemKeepsItsSelectedLookThroughImageChanges) {
    SGMenuItemSprite* item = SGMenuItemSprite::create(image(10, 10), image(10, 10), image(10, 10), nullptr, nullptr);
    item->selected();
    ASSERT_EQ(shown(item), "-S-");

    item->setNormalImage(image(12, 12));
    EXPECT_EQ(shown(item), "-S-") << "new normal image";
    SGNode* pressed = image(12, 12);
    item->setSelectedImage(pressed);
    EXPECT_EQ(shown(item), "-S-") << "new selected image";
    EXPECT_TRUE(pressed->isVisible());
    item->setDisabledImage(image(12, 12));
    EXPECT_EQ(shown(item), "-S-") << "new disabled image";
    // A refresh has to work from the current state instead of falling back to the normal image.
    item->updateImagesVisibility();
    EXPECT_EQ(shown(item), "-S-") << "plain refresh";

    // Disabling outranks the selection in the choice of image but doesn't clear it, so enabling
    // brings the selected image back.
    item->setEnabled(false);
    EXPECT_EQ(shown(item), "--D");
    item->setEnabled(true);
    EXPECT_EQ(shown(item), "-S-") << "enabled again while still selected";

    item->unselected();
    item->setNormalImage(image(14, 14));
    EXPECT_EQ(shown(item), "N--") << "an unselected item shows its normal image";

    SGMenuItemSprite* plain = SGMenuItemSprite::create(image(10, 10), nullptr, nullptr, nullptr, nullptr);
    plain->selected();
    plain->setNormalImage(image(12, 12));
    EXPECT_EQ(shown(plain), "N--") << "without a selected image the normal one stands in";
}

TEST(MenuItemSprite, SpriteItemInMenuActivatesItsTarget) {
    struct Target : sg::SGObject {
        void tapped(SGObject* sender) { senders.push_back(sender); }
        std::vector<SGObject*> senders;
    } target;
    // Created after target, so it is taken down while the target still exists.
    MenuTouchFixture f(true);
    SGNode* normal = image(20, 20);
    SGMenuItemSprite* item =
        SGMenuItemSprite::create(normal, image(20, 20), nullptr, &target, SG_MENU_SELECTOR(Target::tapped));
    // Lies above A and B, whose y range ends at 60, so neither is hit by the touches below.
    item->setPosition(SGPoint(0, 30));  // world (40..60, 70..90), view y 10..30
    f.menu->addChild(item);
    f.send({kBegan, 3, {50, 20}});
    EXPECT_EQ(shown(item), "-S-");
    f.send({kEnded, 3, {50, 20}});
    EXPECT_EQ(shown(item), "N--");
    ASSERT_EQ(target.senders.size(), 1u);
    EXPECT_EQ(target.senders[0], item);
}

}  // namespace
