#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributeString.h"
#include "description/models/objects/KXModelObjectButton.h"
#include "description/models/objects/KXModelObjectImage.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/math/SGAffineTransform.h"
#include "engine/menus/SGMenu.h"
#include "engine/menus/SGMenuItem.h"
#include "engine/nodes/SGScene.h"
#include "engine/platform/SGGLContext.h"
#include "engine/scheduling/SGScheduler.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/progress/KXPSettingsController.h"
#include "player/screens/KXPObjectButton.h"
#include "player/screens/KXPScreen.h"
#include "player/screens/KXPTransitionState.h"
#include "tests/engine/PixelProbe.h"
#include "tests/player/SampleGameFiles.h"
#include "tests/player/screens/ArrowReach.h"
#include "tests/player/screens/DirectorFixture.h"
#include "tests/player/objects/ObjectModels.h"
#include "tests/support/StdoutCapture.h"

using kxtest::named;
using kxtest::PixelProbe;

namespace {

using kxtest::kHeight;
using kxtest::kStep;
using kxtest::kWidth;
using kxtest::NoValues;

// A screen that records the buttons it starts from; its update runs on the director's scheduler.
class RecordingScreen : public KXPScreen {
public:
    static RecordingScreen* create(const std::string& name)
    {
        auto* screen = new RecordingScreen();
        if (!screen->initWithModel(name, true) || !screen->init()) {
            delete screen;
            return nullptr;
        }
        screen->scheduleUpdate();
        screen->autorelease();
        return screen;
    }
    void startFromButton(const std::shared_ptr<KXModelObjectButton>& button) override
    {
        started.push_back(button ? button->name() : std::string("(none)"));
    }
    std::vector<std::string> started;
};

// The sample game loaded from its files, drawn on a headless window of the design size; frames are
// stepped through the director's scheduler at 1/60.
class ScreenTest : public kxtest::DirectorFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        if (setUpStopped()) {
            return;
        }
        KXPInterfaceValues::setShared(&values);
    }
    void TearDown() override
    {
        KXPInterfaceValues::setShared(nullptr);
        DirectorFixture::TearDown();
    }

    // A scene holding the screen at tag 0, made the running scene.
    RecordingScreen* present(const std::string& name)
    {
        RecordingScreen* screen = RecordingScreen::create(name);
        if (screen == nullptr) {
            return nullptr;
        }
        sg::SGScene* scene = sg::SGScene::create();
        scene->addChild(screen, 0, 0);
        director->runWithScene(scene);
        director->mainLoop();
        return screen;
    }
    void draw()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        director->getRunningScene()->visit();
    }

    NoValues values;
};

TEST_F(ScreenTest, MenuIsBuiltFromItsModelWithOneMenuLayerPerButton)
{
    RecordingScreen* screen = present("Menu");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->model());
    EXPECT_EQ(screen->nodeContainer()->getParent(), screen);
    EXPECT_EQ(screen->nodeContainer()->getZOrder(), KXPScreen::kNodeContainerZOrder);

    KXPObjectButton* play = buttonNamed(screen, "Play");
    ASSERT_NE(play, nullptr);
    auto* layer = dynamic_cast<sg::SGMenu*>(play->getParent());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTag(), KXPScreen::kButtonLayerTag);
    EXPECT_EQ(layer->getChildrenCount(), 1u) << "a button sits alone in its layer";
    EXPECT_EQ(layer->getTouchPriority(), -play->model()->zDepth());
    EXPECT_EQ(layer->getZOrder(), play->model()->zDepth());

    // The node list runs from the highest z order down.
    const std::vector<sg::SGNode*>& list = screen->nodeList();
    ASSERT_FALSE(list.empty());
    for (std::size_t i = 1; i < list.size(); ++i) {
        EXPECT_GE(list[i - 1]->getZOrder(), list[i]->getZOrder()) << i;
    }
    EXPECT_EQ(screen->transitionState(), KXPTransitionStateOpen);

    // Past the open animation the buttons show where their models put them.
    frames(2 * screen->model()->openAnimationFrames() + 2);
    EXPECT_EQ(screen->transitionState(), KXPTransitionStateIdle);
    draw();
    EXPECT_FALSE(PixelProbe::blank(568, 320)) << "the Play button";
    EXPECT_FALSE(PixelProbe::blank(568, 220)) << "the Shop button";
    EXPECT_TRUE(PixelProbe::is(568, 40, 193, 225, 253)) << "only the sky of the backdrop below them";
}

TEST_F(ScreenTest, TappedButtonActsAfterTheCloseAnimationAndTheClosingScreenRefusesButtons)
{
    RecordingScreen* screen = present("Menu");
    ASSERT_NE(screen, nullptr);
    const int closeFrames = screen->model()->closeAnimationFrames();
    ASSERT_GE(closeFrames, 1) << "the sample menu has a close animation";
    frames(2 * screen->model()->openAnimationFrames() + 2);

    tap(568, 320);
    EXPECT_EQ(screen->transitionState(), KXPTransitionStateClose);
    EXPECT_TRUE(screen->started.empty()) << "the action waits for the close animation";
    tap(568, 220);
    EXPECT_TRUE(screen->hasDeferredAction());

    // n close frames last n / 30 s: 2n frames at 60 per second.
    frames(2 * closeFrames - 1);
    EXPECT_TRUE(screen->started.empty());
    frames(2);
    ASSERT_EQ(screen->started.size(), 1u) << "the Shop tap during the close was refused";
    EXPECT_EQ(screen->started[0], "Play");
    EXPECT_FALSE(screen->hasDeferredAction());

    // The action led nowhere (a button without a connection): the screen is still closing and
    // refuses buttons until the miss is reported; then the buttons work again.
    EXPECT_EQ(screen->transitionState(), KXPTransitionStateClose);
    tap(568, 220);
    frames(2 * closeFrames + 1);
    EXPECT_EQ(screen->started.size(), 1u);
    kxtest::StdoutCapture capture;
    screen->recoverFromMissingConnection("Play");
    EXPECT_NE(capture.finish().find("[Menu] no connection for \"Play\": the screen stays"), std::string::npos);
    EXPECT_EQ(screen->transitionState(), KXPTransitionStateIdle);
    tap(568, 220);
    frames(2 * closeFrames + 1);
    ASSERT_EQ(screen->started.size(), 2u);
    EXPECT_EQ(screen->started[1], "Shop");
}

TEST_F(ScreenTest, TransitionsAndDeferredActionEdges)
{
    RecordingScreen* screen = present("Menu");
    ASSERT_NE(screen, nullptr);
    KXModel& model = *screen->model();

    // Without close frames an action runs at once and the state stays.
    objects_test::set<KXAttributeInt>(model, "Close Animation Frames", 0);
    int runs = 0;
    screen->runAfterTransition([&runs] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(screen->transitionState(), KXPTransitionStateOpen);
    // An empty action is ignored.
    screen->runAfterTransition(nullptr);
    EXPECT_FALSE(screen->hasDeferredAction());

    // A newer action replaces a pending one; presenting another scene cancels it.
    objects_test::set<KXAttributeInt>(model, "Close Animation Frames", 3);
    screen->runAfterTransition([&runs] { runs += 10; });
    screen->runAfterTransition([&runs] { runs += 100; });
    frames(8);
    EXPECT_EQ(runs, 101);
    screen->runAfterTransition([&runs] { runs += 1000; });
    sg::SGScene* next = sg::SGScene::create();
    screen->presentScene(next);
    frames(10);
    EXPECT_EQ(runs, 101);

    // The idle animation restarts every idle period when the model loops it.
    RecordingScreen* other = RecordingScreen::create("Menu");
    ASSERT_NE(other, nullptr);
    KXModel& otherModel = *other->model();
    objects_test::set<KXAttributeInt>(otherModel, "Open Animation Frames", 3);
    objects_test::set<KXAttributeInt>(otherModel, "Idle Animation Frames", 6);
    objects_test::set<KXAttributeBool>(otherModel, "Idle Animation Loop", true);
    for (int i = 0; i < 6; ++i) {
        other->update(kStep);
    }
    EXPECT_EQ(other->transitionState(), KXPTransitionStateIdle);
    for (int i = 0; i < 13; ++i) {
        other->update(kStep);
    }
    EXPECT_LT(other->transitionTime(), 0.2f) << "restarted at the idle period";
}

TEST_F(ScreenTest, ShowAdsCountsShowingsOnTheModel)
{
    RecordingScreen* screen = RecordingScreen::create("Menu");
    ASSERT_NE(screen, nullptr);
    KXModel& model = *screen->model();
    objects_test::setText(model, "Ad Banner", "kAdMob");
    objects_test::setText(model, "Ad Interstitial", "kAdMob");

    struct Case {
        float bannerFrequency;
        int calls;
        int counterAfter;
    };
    // The counter goes back to 0 each time it reaches the frequency (and a banner is asked for).
    for (const Case& c : {Case{3.0f, 3, 0}, Case{3.0f, 2, 2}, Case{1.0f, 3, 0}, Case{0.0f, 2, 0}}) {
        objects_test::set<KXAttributeFloat>(model, "Ad Banner Freq.", c.bannerFrequency);
        screen->model()->setBannerCounter(0);
        kxtest::StdoutCapture capture;
        for (int i = 0; i < c.calls; ++i) {
            screen->showAds();
        }
        const std::string out = capture.finish();
        int lines = 0;
        for (std::size_t at = out.find("[Menu] banner: kAdMob interstitial: kAdMob"); at != std::string::npos;
             at = out.find("[Menu] banner: kAdMob interstitial: kAdMob", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, c.calls) << "one log line per showing";
        EXPECT_EQ(screen->model()->bannerCounter(), c.counterAfter) << c.bannerFrequency << " x" << c.calls;
    }

    // Ads removed: nothing counts.
    KXPSettingsController::shared()->setRemoveAds(true);
    screen->model()->setBannerCounter(1);
    screen->showAds();
    EXPECT_EQ(screen->model()->bannerCounter(), 1);
    KXPSettingsController::shared()->setRemoveAds(false);

    // A skipped interstitial counts the banner but not the interstitial, once.
    objects_test::set<KXAttributeFloat>(model, "Ad Interstitials Freq.", 5.0f);
    screen->model()->setInterstitialCounter(0);
    screen->skipNextInterstitial();
    screen->showAds();
    EXPECT_EQ(screen->model()->interstitialCounter(), 0);
    EXPECT_FALSE(screen->isInterstitialSkipped());
    screen->showAds();
    EXPECT_EQ(screen->model()->interstitialCounter(), 1);
}

TEST_F(ScreenTest, KeyHighlightMovesToTheNearestButtonInRow)
{
    RecordingScreen* screen = RecordingScreen::create("Menu");
    ASSERT_NE(screen, nullptr);
    std::vector<KXPObjectButton*> buttons;
    for (const KXPScreen::NodeEntry& entry : screen->nodeMap()) {
        if (auto* button = dynamic_cast<KXPObjectButton*>(entry.second)) {
            buttons.push_back(button);
        }
    }
    ASSERT_GE(buttons.size(), 4u);
    // From (100, 100) to the right: (250, 260) is 160 off the row; (200, 40) is nearer than (300, 150).
    const sg::SGPoint places[] = {{100, 100}, {300, 150}, {250, 260}, {200, 40}};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (i < 4) {
            buttons[i]->setPosition(places[i]);
        } else {
            buttons[i]->setVisible(false);
        }
    }
    screen->moveHighlight(15);
    EXPECT_FALSE(buttons[0]->isHighlighted()) << "the first button was highlighted first, then left";
    EXPECT_TRUE(buttons[3]->isHighlighted());
    EXPECT_FALSE(buttons[1]->isHighlighted());
    EXPECT_FALSE(buttons[2]->isHighlighted());
    // From (200, 40) nothing to the right lies within 100 of the row or 45 degrees of it: the nearest
    // button to the right at all. From (300, 150) none lies to the right and every button can be
    // reached by the arrows: the highlight stays.
    screen->moveHighlight(15);
    EXPECT_TRUE(buttons[1]->isHighlighted());
    EXPECT_FALSE(buttons[3]->isHighlighted());
    screen->moveHighlight(15);
    EXPECT_TRUE(buttons[1]->isHighlighted());

    // Hidden (itself or its menu) and disabled buttons are passed over, also as the first highlight.
    buttons[1]->setHighlighted(false);
    buttons[0]->setVisible(false);
    buttons[3]->setEnabled(false);
    buttons[1]->getParent()->setVisible(false);
    screen->moveHighlight(14);
    EXPECT_TRUE(buttons[2]->isHighlighted()) << "the first button shown and enabled";
    for (int i : {0, 1, 3}) {
        EXPECT_FALSE(buttons[static_cast<std::size_t>(i)]->isHighlighted()) << i;
    }
    buttons[1]->getParent()->setVisible(true);
    buttons[1]->setPosition(sg::SGPoint(350, 260));
    buttons[0]->setPosition(sg::SGPoint(300, 260));
    buttons[3]->setPosition(sg::SGPoint(280, 260));
    screen->moveHighlight(15);
    EXPECT_TRUE(buttons[1]->isHighlighted()) << "past the hidden and the disabled nearer ones";
    EXPECT_FALSE(buttons[2]->isHighlighted());
}

// The menu's buttons placed at `places` (the rest hidden) and, for each of them highlighted alone,
// the button each arrow (up, down, left, right) leads to: its index, or -1 when the highlight stays.
std::vector<std::array<int, 4>> arrowTargets(KXPScreen* screen, const std::vector<KXPObjectButton*>& buttons,
                                             const std::vector<sg::SGPoint>& places)
{
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setVisible(i < places.size());
        if (i < places.size()) {
            buttons[i]->setPosition(places[i]);
        }
    }
    std::vector<std::array<int, 4>> targets(places.size());
    kxtest::StdoutCapture quiet;
    for (std::size_t from = 0; from < places.size(); ++from) {
        for (int direction = 12; direction <= 15; ++direction) {
            for (KXPObjectButton* button : buttons) {
                button->setHighlighted(false);
            }
            buttons[from]->setHighlighted(true);
            screen->moveHighlight(direction);
            int& target = targets[from][static_cast<std::size_t>(direction - 12)];
            target = -1;
            for (std::size_t i = 0; i < places.size(); ++i) {
                if (i != from && buttons[i]->isHighlighted()) {
                    target = static_cast<int>(i);
                }
            }
        }
    }
    return targets;
}

// The menu's buttons in map order, with at least `count` of them.
std::vector<KXPObjectButton*> menuButtons(KXPScreen* screen, std::size_t count)
{
    std::vector<KXPObjectButton*> buttons;
    for (const KXPScreen::NodeEntry& entry : screen->nodeMap()) {
        if (auto* button = dynamic_cast<KXPObjectButton*>(entry.second)) {
            buttons.push_back(button);
        }
    }
    EXPECT_GE(buttons.size(), count) << "the sample's menu has too few buttons for the layouts";
    return buttons;
}

TEST_F(ScreenTest, KeyHighlightFallsBackToTheNearestButtonAheadAndWrapsAtTheEdge)
{
    RecordingScreen* screen = RecordingScreen::create("Menu");
    ASSERT_NE(screen, nullptr);
    const std::vector<KXPObjectButton*> buttons = menuButtons(screen, 5);
    ASSERT_GE(buttons.size(), 5u);
    constexpr int kUp = 0;
    constexpr int kDown = 1;
    constexpr int kLeft = 2;
    constexpr int kRight = 3;
    struct Case {
        const char* layout;
        std::vector<sg::SGPoint> places;
        int from;
        int arrow;
        int target;
    };
    // A character row at y 70 under Play at (568, 200): Play is 148 across and 130 up from the nearest
    // row button, outside the band and the cone. The lone button of the second layout is never the
    // nearest ahead of anything: only the wrap at an edge leads to it.
    const std::vector<sg::SGPoint> row = {{568, 200}, {150, 70}, {420, 70}, {716, 70}, {986, 70}};
    const std::vector<sg::SGPoint> apart = {{747, 14}, {617, 172}, {130, 596}, {734, 460}};
    // Two buttons at one place follow each other in the screen's order.
    const std::vector<sg::SGPoint> stacked = {{300, 300}, {300, 300}, {600, 300}};
    const Case cases[] = {
        {"row", row, 1, kUp, 0},
        {"row", row, 2, kUp, 0},
        {"row", row, 3, kUp, 0},
        {"row", row, 4, kUp, 0},
        {"row", row, 0, kDown, 2},  // the nearer of two equally near: the first
        {"row", row, 0, kRight, 3}, // within 45 degrees
        {"row", row, 0, kUp, -1},   // nothing above, everything within reach
        {"row", row, 2, kLeft, 1},  // in the band
        {"apart", apart, 3, kDown, 0},
        {"apart", apart, 0, kLeft, 2},
        {"apart", apart, 0, kDown, 1}, // at the bottom edge: the wrap from the top
        {"apart", apart, 2, kUp, 1},   // at the top edge: the wrap from the bottom
        {"apart", apart, 1, kUp, 3},
        {"stacked", stacked, 0, kRight, 1},
        {"stacked", stacked, 1, kRight, 2},
        {"stacked", stacked, 1, kLeft, 0},
        {"stacked", stacked, 2, kLeft, 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::array<int, 4>> targets = arrowTargets(screen, buttons, c.places);
        EXPECT_EQ(targets[static_cast<std::size_t>(c.from)][static_cast<std::size_t>(c.arrow)], c.target)
            << c.layout << " from " << c.from << " arrow " << c.arrow;
    }
}

TEST_F(ScreenTest, ArrowsReachEveryShownButtonFromEveryOtherOnRandomLayouts)
{
    RecordingScreen* screen = RecordingScreen::create("Menu");
    ASSERT_NE(screen, nullptr);
    const std::vector<KXPObjectButton*> buttons = menuButtons(screen, 15);
    ASSERT_GE(buttons.size(), 15u);
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        const std::size_t count = std::uniform_int_distribution<std::size_t>(2, 15)(random);
        // Half the layouts free, half on a coarse grid with a little play (rows and columns, as
        // designers place buttons), all inside the design area; sizes do not move a button's place.
        const bool grid = seed % 2 == 0;
        const float cell = std::uniform_real_distribution<float>(60.0f, 320.0f)(random);
        std::uniform_real_distribution<float> play(-15.0f, 15.0f);
        std::vector<sg::SGPoint> places;
        for (std::size_t i = 0; i < count; ++i) {
            float x = std::uniform_real_distribution<float>(0.0f, kWidth)(random);
            float y = std::uniform_real_distribution<float>(0.0f, kHeight)(random);
            if (grid) {
                x = std::clamp(std::round(x / cell) * cell + play(random), 0.0f, static_cast<float>(kWidth));
                y = std::clamp(std::round(y / cell) * cell + play(random), 0.0f, static_cast<float>(kHeight));
            }
            places.emplace_back(x, y);
            buttons[i]->setScale(std::uniform_real_distribution<float>(0.3f, 1.5f)(random));
        }
        const std::string missed = kxtest::firstOutOfReach(arrowTargets(screen, buttons, places));
        if (!missed.empty()) {
            std::string layout;
            for (const sg::SGPoint& at : places) {
                layout += " (" + std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
            }
            ADD_FAILURE() << "seed " << seed << ": " << missed << ":" << layout;
            return;
        }
    }
}

// A menu of 12 buttons whose nearest-ahead moves leave three single buttons apart: (200, 560),
// (410, 360) and (900, 0). Each arrow from the edges brings in another of them.
TEST_F(ScreenTest, ArrowsReachEveryButtonOfAMenuThatLeavesThreeApart)
{
    RecordingScreen* screen = RecordingScreen::create("Menu");
    ASSERT_NE(screen, nullptr);
    const std::vector<KXPObjectButton*> buttons = menuButtons(screen, 12);
    ASSERT_GE(buttons.size(), 12u);
    const std::vector<sg::SGPoint> places = {{760, 0},   {380, 490}, {470, 520}, {200, 560}, {180, 350}, {410, 360},
                                             {550, 420}, {280, 430}, {900, 100}, {830, 60},  {400, 570}, {900, 0}};
    const std::vector<std::array<int, 4>> targets = arrowTargets(screen, buttons, places);
    EXPECT_EQ(kxtest::firstOutOfReach(targets), "");
    EXPECT_EQ(targets[10][0], 11) << "up from the top";
    EXPECT_EQ(targets[0][1], 3) << "down from the bottom";
    EXPECT_EQ(targets[4][2], 5) << "left from the left";

    // Moved after those presses, (900, 0) at (900, 200) is met before the others by rules 1-3: Up
    // from the top now wraps to (410, 360).
    buttons[11]->setPosition(sg::SGPoint(900, 200));
    for (KXPObjectButton* button : buttons) {
        button->setHighlighted(false);
    }
    buttons[10]->setHighlighted(true);
    {
        kxtest::StdoutCapture quiet;
        screen->moveHighlight(12);
    }
    EXPECT_TRUE(buttons[5]->isHighlighted());
}

// The screen keeps its arrows' map between presses only while its buttons stay as they were: a
// button moved, hidden, shown again or added after a press is where the next press finds it.
TEST_F(ScreenTest, ArrowsFollowButtonsMovedHiddenShownOrAddedAfterAPress)
{
    RecordingScreen* screen = RecordingScreen::create("Menu");
    ASSERT_NE(screen, nullptr);
    const std::vector<KXPObjectButton*> buttons = menuButtons(screen, 3);
    ASSERT_GE(buttons.size(), 3u);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setVisible(i < 3);
        buttons[i]->setPosition(sg::SGPoint(100.0f + 200.0f * static_cast<float>(i), 100.0f));
    }
    // Right from the first button; the highlighted one afterwards.
    const auto pressRight = [&]() -> sg::SGMenuItem* {
        for (KXPObjectButton* button : buttons) {
            button->setHighlighted(false);
        }
        buttons[0]->setHighlighted(true);
        {
            kxtest::StdoutCapture quiet;
            screen->moveHighlight(15);
        }
        for (KXPObjectButton* button : buttons) {
            if (button->isHighlighted()) {
                return button;
            }
        }
        return nullptr;
    };
    EXPECT_EQ(pressRight(), buttons[1]);
    buttons[1]->setPosition(sg::SGPoint(700, 100));
    EXPECT_EQ(pressRight(), buttons[2]) << "moved past the third";
    buttons[2]->setVisible(false);
    EXPECT_EQ(pressRight(), buttons[1]) << "hidden";
    buttons[2]->setVisible(true);
    EXPECT_EQ(pressRight(), buttons[2]) << "shown again";

    // An item that an object adds under its node at run time, at (200, 100) in the container.
    sg::SGNode* title = screen->nodeForModel(named<KXModelObjectImage>("Title").get());
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->getParent(), screen->nodeContainer());
    auto* added = new sg::SGMenuItem();
    added->initWithTarget(nullptr, nullptr);
    added->setPosition(sg::pointApplyAffineTransform(sg::SGPoint(200, 100), title->parentToNodeTransform()));
    title->addChild(added);
    added->release();
    EXPECT_EQ(pressRight(), nullptr);
    EXPECT_TRUE(added->isHighlighted()) << "added";
}

TEST_F(ScreenTest, RemovingAModelNodeByIdAndFindingButtonsByAction)
{
    RecordingScreen* screen = RecordingScreen::create("Menu");
    ASSERT_NE(screen, nullptr);
    auto title = named<KXModelObjectImage>("Title");
    ASSERT_TRUE(title);
    ASSERT_NE(screen->nodeForModel(title.get()), nullptr);
    const std::size_t before = screen->nodeList().size();

    // The node goes by the model's id; null or a model without a node does nothing.
    screen->removeModelNode(title);
    EXPECT_EQ(screen->nodeForModel(title.get()), nullptr);
    EXPECT_EQ(screen->nodeList().size(), before - 1);
    screen->removeModelNode(title);
    screen->removeModelNode(nullptr);
    EXPECT_EQ(screen->nodeList().size(), before - 1);

    // Buttons are found by the exact text of their "Action".
    EXPECT_EQ(screen->findButton("kNoSuchAction"), nullptr);
    KXPObjectButton* play = buttonNamed(screen, "Play");
    ASSERT_NE(play, nullptr);
    objects_test::setText(*play->model(), "Action", "kPlayAction");
    EXPECT_EQ(screen->findButton("kPlayAction"), play);
    EXPECT_EQ(screen->findButtons("kPlayActio").size(), 0u);
}

TEST_F(ScreenTest, UnknownNameBuildsAnEmptyScreenAndMutedScreensAreInvisible)
{
    RecordingScreen* empty = RecordingScreen::create("");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->model());
    EXPECT_EQ(empty->nodeContainer()->getChildrenCount(), 0u);
    EXPECT_TRUE(empty->nodeList().empty());
    empty->update(kStep);
    empty->runAfterTransition([] {});

    auto menu = KXBaseModelScreen::screenWithKey("Menu");
    ASSERT_TRUE(menu);
    objects_test::set<KXAttributeBool>(*menu, "Muted", true);
    RecordingScreen* muted = RecordingScreen::create("Menu");
    ASSERT_NE(muted, nullptr);
    EXPECT_FALSE(muted->isVisible());
    EXPECT_FALSE(muted->nodeList().empty()) << "built completely";
    objects_test::set<KXAttributeBool>(*menu, "Muted", false);
}

} // namespace
