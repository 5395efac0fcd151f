// End-to-end runs of the shell's own frame loop, headless and in-process: a test application
// launched by the shell's start-up adopts the shared GL view, sets a 480 x 320 design resolution
// on the 1136 x 640 window and runs a scene of coloured layers; the frame loop then plays an
// input script on the fixed clock. Under both the fit and the fixed-height policy the
// design area lands in the middle 960 x 640 pixels (2 pixels per point, 88 pixels from the left).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/FrameLoop.h"
#include "app/InputScript.h"
#include "app/Shell.h"
#include "engine/gl/GLStateCache.h"
#include "engine/director/SGApplication.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/base/SGSet.h"
#include "engine/scheduling/SGTimeOfDay.h"
#include "engine/input/SGTouch.h"
#include "engine/platform/SGDecodedImage.h"
#include "engine/platform/SGGLContext.h"
#include "engine/platform/image/SGPNGImageDecoder.h"
#include "tests/engine/ColouredTestLayer.h"
#include "tests/support/TempDir.h"

namespace {

using kx::FrameLoop;
using kx::Shell;
using sg::SGDirector;
using sg::SGPoint;
using sg::SGSize;
using sg::sgColor3B;

using Log = std::vector<std::string>;

constexpr float kDesignWidth = 480.0f;
constexpr float kDesignHeight = 320.0f;
const SGSize kDesignSize(kDesignWidth, kDesignHeight);
// Left edge of the design area in the window, in pixels, and pixels per design point.
constexpr int kDesignLeftPixel = 88;
constexpr int kPixelsPerPoint = 2;

// Frame of the running loop, counted from 1 as the loop counts it.
int g_frame = 0;

struct Rgb {
    int r;
    int g;
    int b;
};

::testing::AssertionResult near(const Rgb& actual, const Rgb& expected) {
    auto close = [](int a, int b) { return std::abs(a - b) <= 1; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") instead of (" << expected.r << ", " << expected.g
                                         << ", " << expected.b << ") +-1";
}

std::string roundedPoint(const SGPoint& point) {
    return "(" + std::to_string(std::lround(point.x)) + "," + std::to_string(std::lround(point.y)) +
           ")";
}

// A coloured layer whose update, drawing and touch operations call back into the test.
class StageLayer : public kxtest::ColouredTestLayer {
public:
    static StageLayer* create(sgColor3B colour, const SGSize& size, const SGPoint& position) {
        auto* layer = new StageLayer();
        layer->init();
        layer->setColor(colour);
        layer->setContentSize(size);
        layer->setPosition(position);
        layer->autorelease();
        return layer;
    }

    void update(float delta) override {
        if (onUpdate) {
            onUpdate(delta);
        }
    }
    void draw() override {
        ColouredTestLayer::draw();
        if (onDraw) {
            onDraw();
        }
    }
    bool touchBegan(sg::SGTouch* touch, sg::SGEvent* event) override {
        return onTouchBegan ? onTouchBegan(touch) : SGLayer::touchBegan(touch, event);
    }
    void touchMoved(sg::SGTouch* touch, sg::SGEvent*) override { note("moved", touch); }
    void touchEnded(sg::SGTouch* touch, sg::SGEvent*) override { note("ended", touch); }
    void touchCancelled(sg::SGTouch* touch, sg::SGEvent*) override { note("cancelled", touch); }
    void touchesBegan(sg::SGSet* touches, sg::SGEvent*) override { note("began", touches); }
    void touchesMoved(sg::SGSet* touches, sg::SGEvent*) override { note("moved", touches); }
    void touchesEnded(sg::SGSet* touches, sg::SGEvent*) override { note("ended", touches); }
    void touchesCancelled(sg::SGSet* touches, sg::SGEvent*) override {
        note("cancelled", touches);
    }

    std::function<void(float)> onUpdate;
    std::function<void()> onDraw;
    std::function<bool(sg::SGTouch*)> onTouchBegan;
    // Receives "FRAME kind id(x,y)" for the other touch operations, positions in GL coordinates.
    std::function<void(const std::string&)> onTouch;

private:
    void note(const char* kind, sg::SGTouch* touch) {
        if (onTouch) {
            onTouch(std::to_string(g_frame) + " " + kind + " " + std::to_string(touch->getID()) +
                    roundedPoint(touch->getLocation()));
        }
    }
    void note(const char* kind, sg::SGSet* touches) {
        std::string text = std::to_string(g_frame) + " " + kind + " {";
        for (sg::SGObject* member : *touches) {
            const auto* touch = static_cast<sg::SGTouch*>(member);
            text += std::to_string(touch->getID()) + roundedPoint(touch->getLocation());
        }
        if (onTouch) {
            onTouch(text + "}");
        }
    }
};

// A scene that logs its stage changes and visits as "FRAME NAME operation".
class RecordingScene : public sg::SGScene {
public:
    static RecordingScene* create(const std::string& name, std::shared_ptr<Log> log) {
        auto* scene = new RecordingScene();
        scene->m_name = name;
        scene->m_log = std::move(log);
        scene->init();
        scene->autorelease();
        return scene;
    }

    void onEnter() override {
        note("enter");
        SGScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("enterTransitionDidFinish");
        SGScene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("exitTransitionDidStart");
        SGScene::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        SGScene::onExit();
    }
    void cleanup() override {
        note("cleanup");
        SGScene::cleanup();
    }
    void visit() override {
        note("visit");
        SGScene::visit();
    }

    void note(const std::string& what) {
        m_log->push_back(std::to_string(g_frame) + " " + m_name + " " + what);
    }

private:
    std::string m_name;
    std::shared_ptr<Log> m_log;
};

// The game as the shell launches it: adopts the shared GL view, sets the design resolution and
// runs the scene that the test builds.
class TestGame : public sg::SGApplication {
public:
    TestGame(sg::ScreenFitPolicy policy, std::function<sg::SGScene*()> firstScene)
        : m_policy(policy), m_firstScene(std::move(firstScene)) {}

    bool applicationDidFinishLaunching() override {
        SGDirector* director = SGDirector::sharedDirector();
        sg::SGEGLView* view = sg::SGEGLView::sharedOpenGLView();
        director->setOpenGLView(view);
        view->setDesignResolutionSize(kDesignWidth, kDesignHeight, m_policy);
        director->runWithScene(m_firstScene());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

private:
    sg::ScreenFitPolicy m_policy;
    std::function<sg::SGScene*()> m_firstScene;
};

// The real headless shell; counts the frames and reads the window's centre pixel after each one.
class ObservedShell : public Shell {
public:
    ObservedShell() : Shell(true) {}

    bool pollEvents() override {
        ++g_frame;
        return Shell::pollEvents();
    }
    void drawFrame(double now) override {
        Shell::drawFrame(now);
        const std::vector<std::uint8_t> pixel =
            sg::SGGLContext::readPixels(kWindowWidth / 2, kWindowHeight / 2, 1, 1);
        centre.push_back(pixel.size() >= 4 ? Rgb{pixel[0], pixel[1], pixel[2]} : Rgb{-1, -1, -1});
    }

    std::vector<Rgb> centre;
};

class ShellSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        g_frame = 0;
        // As a headless run does: the start-up happens at time 0 of the fixed clock.
        sg::setTimeOfDaySource([] { return std::int64_t{0}; });
    }
    // The next test makes a context of its own: the engine's GL caches must not outlive this one.
    void TearDown() override {
        if (shell) {
            sg::SGShaderCache::purgeSharedShaderCache();
            sg::invalidateStateCache();
        }
    }

    // Starts the shell with the game and plays the input script for the given number of frames,
    // unpaced on the fixed clock.
    void play(sg::ScreenFitPolicy policy, std::function<sg::SGScene*()> firstScene, int frames,
              const std::string& input, std::vector<kx::ScreenshotRequest> screenshots = {}) {
        kx::InputScript script;
        std::string error;
        ASSERT_TRUE(script.parse(input, "input", error)) << error;
        TestGame game(policy, std::move(firstScene));
        shell = std::make_unique<ObservedShell>();
        ASSERT_TRUE(shell->start()) << shell->startError();

        FrameLoop loop(*shell);
        loop.setFrameLimit(frames);
        loop.setPaced(false);
        loop.setFixedClock(true);
        loop.setInputEvents(script.events());
        loop.setScreenshots(std::move(screenshots));
        ASSERT_EQ(loop.run(), 0) << loop.error();
        ASSERT_EQ(loop.framesDrawn(), frames);
    }

    std::unique_ptr<ObservedShell> shell;
};

struct PolicyCase {
    sg::ScreenFitPolicy policy;
    const char* name;
    // Where the design area's left edge lies in the touches' view coordinates: 0 under fit, the
    // design-origin offset of 44 points under fixed height (the design space is widened to 568).
    float viewLeft;
};

void PrintTo(const PolicyCase& policyCase, std::ostream* out) {
    *out << policyCase.name;
}

class ShellScenePolicyTest : public ShellSceneTest,
                             public ::testing::WithParamInterface<PolicyCase> {};

// The colour at the middle of the design point (x, y) (origin bottom left) in a screenshot.
Rgb screenshotAt(const sg::SGDecodedImage& image, int x, int y) {
    const long column = kDesignLeftPixel + kPixelsPerPoint * x + 1;
    const long row = static_cast<long>(image.height) - 1 - (kPixelsPerPoint * y + 1);
    if (column < 0 || row < 0 || column >= static_cast<long>(image.width) ||
        row >= static_cast<long>(image.height)) {
        return {-1, -1, -1};
    }
    const std::size_t at = (static_cast<std::size_t>(row) * image.width + column) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

bool readScreenshot(const std::string& path, sg::SGDecodedImage& image) {
    std::ifstream file(path, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    sg::SGPNGImageDecoder decoder;
    return decoder.decode(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), image);
}

// Red background over the design area, half-transparent green bottom right and a yellow square
// that moves right at 60 points per second from x = 100 on the scheduler's frame deltas.
TEST_P(ShellScenePolicyTest, ScreenshotsShowTheSceneAtTheAskedFrames) {
    auto firstScene = [] {
        sg::SGScene* scene = sg::SGScene::create();
        scene->addChild(StageLayer::create({255, 0, 0}, kDesignSize, SGPoint()));
        StageLayer* green = StageLayer::create({0, 255, 0}, SGSize(120, 80), SGPoint(360, 0));
        green->setOpacity(128);
        scene->addChild(green);
        StageLayer* mover = StageLayer::create({255, 255, 0}, SGSize(40, 40), SGPoint(100, 200));
        auto elapsed = std::make_shared<float>(0.0f);
        mover->onUpdate = [mover, elapsed](float delta) {
            *elapsed += delta;
            mover->setPosition(SGPoint(100.0f + 60.0f * *elapsed, 200.0f));
        };
        mover->scheduleUpdate();
        scene->addChild(mover);
        return scene;
    };
    kxtest::TempDir dir;
    play(GetParam().policy, firstScene, 31, "",
         {{1, dir.file("first.png")}, {31, dir.file("last.png")}});

    const Rgb red{255, 0, 0};
    const Rgb yellow{255, 255, 0};
    const Rgb black{0, 0, 0};
    sg::SGDecodedImage first;
    ASSERT_TRUE(readScreenshot(dir.file("first.png"), first));
    ASSERT_EQ(first.width, 1136u);
    ASSERT_EQ(first.height, 640u);
    EXPECT_TRUE(near(screenshotAt(first, 10, 10), red));
    EXPECT_TRUE(near(screenshotAt(first, 400, 40), {127, 128, 0})) << "green at 128 over red";
    EXPECT_TRUE(near(screenshotAt(first, 110, 210), yellow));
    EXPECT_TRUE(near(screenshotAt(first, 145, 210), red)) << "no update before the scene entered";
    EXPECT_TRUE(near(screenshotAt(first, -20, 160), black)) << "left of the design area";
    EXPECT_TRUE(near(screenshotAt(first, 500, 160), black)) << "right of the design area";
    EXPECT_TRUE(near(screenshotAt(first, 479, 319), red)) << "top right corner of the design area";

    // Frames 2 to 31 each advanced the clock by 1/60 s: the square moved 30 points.
    sg::SGDecodedImage last;
    ASSERT_TRUE(readScreenshot(dir.file("last.png"), last));
    EXPECT_TRUE(near(screenshotAt(last, 128, 210), red));
    EXPECT_TRUE(near(screenshotAt(last, 132, 210), yellow));
    EXPECT_TRUE(near(screenshotAt(last, 168, 210), yellow));
    EXPECT_TRUE(near(screenshotAt(last, 172, 210), red));
    EXPECT_TRUE(near(screenshotAt(last, 400, 40), {127, 128, 0}));
}

// Three layers on stage: a one-by-one layer at priority -10 claiming touches over the left half
// of the design area, a one-by-one layer at priority 0 that claims nothing, and an all-at-once
// layer. A touch the first layer claims reaches neither of the others; a touch it declines goes
// on to both.
TEST_P(ShellScenePolicyTest, ScriptedTouchIsClaimedAndSwallowedByTheTopTargetedLayer) {
    auto log = std::make_shared<Log>();
    auto firstScene = [log] {
        sg::SGScene* scene = sg::SGScene::create();
        StageLayer* standard = StageLayer::create({0, 0, 255}, kDesignSize, SGPoint());
        standard->onTouch = [log](const std::string& text) { log->push_back(text + " standard"); };
        standard->setTouchEnabled(true);
        scene->addChild(standard);

        StageLayer* lower = StageLayer::create({0, 0, 255}, kDesignSize, SGPoint());
        lower->setTouchMode(sg::SGLayer::kTouchesOneByOne);
        lower->setTouchEnabled(true);
        lower->onTouchBegan = [log](sg::SGTouch* touch) {
            log->push_back(std::to_string(g_frame) + " began " + std::to_string(touch->getID()) +
                           roundedPoint(touch->getLocation()) + " lower");
            return false;
        };
        lower->onTouch = [log](const std::string& text) { log->push_back(text + " lower"); };
        scene->addChild(lower);

        StageLayer* claimer =
            StageLayer::create({0, 255, 0}, SGSize(kDesignWidth / 2, kDesignHeight), SGPoint());
        claimer->setTouchMode(sg::SGLayer::kTouchesOneByOne);
        claimer->setTouchPriority(-10);
        claimer->setTouchEnabled(true);
        claimer->onTouchBegan = [log](sg::SGTouch* touch) {
            const SGPoint location = touch->getLocation();
            log->push_back(std::to_string(g_frame) + " began " + std::to_string(touch->getID()) +
                           roundedPoint(location) + " claimer, in view " +
                           roundedPoint(touch->getLocationInView()));
            return location.x < kDesignWidth / 2;
        };
        claimer->onTouch = [log](const std::string& text) { log->push_back(text + " claimer"); };
        scene->addChild(claimer);
        return scene;
    };
    // Pixels: x = 88 + 2 x design x, y = 640 - 2 x design y.
    play(GetParam().policy, firstScene, 5,
         "1 touch-begin 3 100 100   # before the scene is on stage: nobody hears it\n"
         "1 touch-end 3 100 100\n"
         "2 touch-begin 7 188 440   # design (50, 100)\n"
         "3 touch-move 7 208 420    # design (60, 110)\n"
         "3 touch-begin 9 888 40    # design (400, 300), right half\n"
         "4 touch-end 7 228 400     # design (70, 120)\n"
         "4 touch-end 9 888 40\n");

    const std::string inView = roundedPoint(SGPoint(GetParam().viewLeft + 50.0f, 220.0f));
    const std::string rightInView = roundedPoint(SGPoint(GetParam().viewLeft + 400.0f, 20.0f));
    const Log expected = {
        "2 began 0(50,100) claimer, in view " + inView,
        "3 moved 0(60,110) claimer",
        "3 began 1(400,300) claimer, in view " + rightInView,
        "3 began 1(400,300) lower",
        "3 began {1(400,300)} standard",
        "4 ended 0(70,120) claimer",
        "4 ended {1(400,300)} standard",
    };
    EXPECT_EQ(*log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    FitPolicies, ShellScenePolicyTest,
    ::testing::Values(PolicyCase{sg::kScreenFitFit, "Fit", 0.0f},
                      PolicyCase{sg::kScreenFitFixedHeight, "FixedHeight", 44.0f}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.name); });

// Scene A replaces itself from its scheduler update in frame 3, B from a touch scripted for frame
// 5, C while drawing frame 7: the first two switch in the frame they were asked in, the last in
// the next one. Each outgoing scene leaves (exit transition, exit, cleanup) before the incoming
// one enters (enter, enter transition) and is visited in that same frame.
TEST_F(ShellSceneTest, ReplacedScenesLeaveAndEnterInTheDirectorsOrderAtTheExpectedFrames) {
    auto log = std::make_shared<Log>();
    auto makeScene = [log](const std::string& name, sgColor3B colour) {
        RecordingScene* scene = RecordingScene::create(name, log);
        StageLayer* layer = StageLayer::create(colour, kDesignSize, SGPoint());
        scene->addChild(layer);
        return std::make_pair(scene, layer);
    };
    auto firstScene = [log, makeScene] {
        RecordingScene* d = nullptr;
        StageLayer* dLayer = nullptr;
        std::tie(d, dLayer) = makeScene("D", {255, 255, 0});
        (void)dLayer;
        d->retain();
        RecordingScene* c = nullptr;
        StageLayer* cLayer = nullptr;
        std::tie(c, cLayer) = makeScene("C", {0, 0, 255});
        c->retain();
        cLayer->onDraw = [c, d] {
            if (g_frame == 7) {
                c->note("asks for D while drawing");
                SGDirector::sharedDirector()->replaceScene(d);
                d->release();
            }
        };
        RecordingScene* b = nullptr;
        StageLayer* bLayer = nullptr;
        std::tie(b, bLayer) = makeScene("B", {0, 255, 0});
        b->retain();
        bLayer->setTouchMode(sg::SGLayer::kTouchesOneByOne);
        bLayer->setTouchEnabled(true);
        bLayer->onTouchBegan = [b, c](sg::SGTouch*) {
            b->note("asks for C on a touch");
            SGDirector::sharedDirector()->replaceScene(c);
            c->release();
            return true;
        };
        bLayer->onTouch = [b](const std::string& text) { b->note("touch " + text); };
        RecordingScene* a = nullptr;
        StageLayer* aLayer = nullptr;
        std::tie(a, aLayer) = makeScene("A", {255, 0, 0});
        aLayer->onUpdate = [a, b](float) {
            a->note("update");
            if (g_frame == 3) {
                a->note("asks for B while updating");
                SGDirector::sharedDirector()->replaceScene(b);
                b->release();
            }
        };
        aLayer->scheduleUpdate();
        return a;
    };
    play(sg::kScreenFitFit, firstScene, 8,
         "5 touch-begin 1 568 320\n"
         "6 touch-end 1 568 320   # B has left the stage: its claim went with it\n");

    const Log expected = {
        "1 A enter",
        "1 A enterTransitionDidFinish",
        "1 A visit",
        "2 A update",
        "2 A visit",
        "3 A update",
        "3 A asks for B while updating",
        "3 A exitTransitionDidStart",
        "3 A exit",
        "3 A cleanup",
        "3 B enter",
        "3 B enterTransitionDidFinish",
        "3 B visit",
        "4 B visit",
        "5 B asks for C on a touch",
        "5 B exitTransitionDidStart",
        "5 B exit",
        "5 B cleanup",
        "5 C enter",
        "5 C enterTransitionDidFinish",
        "5 C visit",
        "6 C visit",
        "7 C visit",
        "7 C asks for D while drawing",
        "8 C exitTransitionDidStart",
        "8 C exit",
        "8 C cleanup",
        "8 D enter",
        "8 D enterTransitionDidFinish",
        "8 D visit",
    };
    EXPECT_EQ(*log, expected);

    // The window's centre shows the scene visited in each frame.
    const Rgb red{255, 0, 0};
    const Rgb green{0, 255, 0};
    const Rgb blue{0, 0, 255};
    const Rgb yellow{255, 255, 0};
    const std::vector<Rgb> expectedCentre = {red, red, green, green, blue, blue, blue, yellow};
    ASSERT_EQ(shell->centre.size(), expectedCentre.size());
    for (std::size_t i = 0; i < expectedCentre.size(); ++i) {
        EXPECT_TRUE(near(shell->centre[i], expectedCentre[i])) << "frame " << i + 1;
    }
}

} // namespace
