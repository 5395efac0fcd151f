/*
 * Drives the director frame by frame with a hand-moved clock and compares the order of events in a
 * shared log with the order a frame must keep: scheduler update, scene switch, drawing, pool
 * drain. Probe scenes, an update target and a self-reporting object write to that log, and hooks
 * on them request scene changes from inside a frame. The fixture gives its cases a new director
 * each; the startup, projection and view tests below it use the shared director directly, so state
 * such as the window size can carry over from one to the next. The projection tests read the
 * matrix stacks and check them against hand-computed values.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGDisplayLinkDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/nodes/SGScene.h"
#include "engine/scheduling/SGScheduler.h"
#include "engine/scheduling/SGTimeOfDay.h"
#include "engine/scheduling/SGTimer.h"

using sg::Mat4;
using sg::SGDirector;
using sg::SGPoint;
using sg::SGScene;
using sg::SGSize;

namespace {

using Log = std::vector<std::string>;

// A scene that logs its stage events and its drawing.
class ProbeScene : public SGScene {
public:
    // The log is borrowed and must outlive the scene. The fixture's log qualifies, as TearDown
    // releases the director while the fixture's members still exist.
    ProbeScene(std::string name, Log* log) : m_name(std::move(name)), m_log(log) {}

    // The creation reference goes to the autorelease pool, so the caller owns nothing. A scene
    // survives the drain at the end of a frame only if the director or the test has retained it.
    static ProbeScene* make(const std::string& name, Log* log) {
        auto* scene = new ProbeScene(name, log);
        scene->init();
        scene->autorelease();
        return scene;
    }

    void onEnter() override {
        m_log->push_back("enter " + m_name);
        SGScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_log->push_back("finish " + m_name);
        SGScene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_log->push_back("start " + m_name);
        SGScene::onExitTransitionDidStart();
    }
    void onExit() override {
        m_log->push_back("exit " + m_name);
        SGScene::onExit();
    }
    void cleanup() override {
        m_log->push_back("cleanup " + m_name);
        SGScene::cleanup();
    }
    // The hook runs after the log entry, so whatever it causes is logged after "draw". The base
    // draw is not called.
    void draw() override {
        m_log->push_back("draw " + m_name);
        if (onDraw) {
            onDraw();
        }
    }
    void tick(float) { m_log->push_back("tick " + m_name); }

    std::function<void()> onDraw;

private:
    std::string m_name;
    Log* m_log;
};

// A per-frame scheduler target that logs each update with its delta and can run a hook.
class UpdateProbe : public sg::SGObject {
public:
    explicit UpdateProbe(Log* log) : m_log(log) {}
    // The delta is stored and the entry logged before the hook runs, so a scene change requested
    // by the hook shows up after "update".
    void update(float dt) override {
        deltas.push_back(dt);
        m_log->push_back("update");
        if (hook) {
            hook();
        }
    }
    std::vector<float> deltas;
    std::function<void()> hook;

private:
    Log* m_log;
};

// Logs its destruction: shows when the frame's pool drain happens.
class DrainProbe : public sg::SGObject {
public:
    // A test creates one and autoreleases it at once, leaving the pool with the sole reference, so
    // "drained" appears exactly when the pool lets go.
    explicit DrainProbe(Log* log) : m_log(log) {}
    ~DrainProbe() override { m_log->push_back("drained"); }

private:
    Log* m_log;
};

// A new shared director with a clock the test moves by hand (microseconds).
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads the member at each call, so changing now moves the director's clock. It
        // captures the fixture, which is why TearDown has to remove it again.
        sg::setTimeOfDaySource([this] { return now; });
        director = SGDirector::sharedDirector();
        updates = new UpdateProbe(&log);
        director->getScheduler()->scheduleUpdateForTarget(updates, 0, false);
    }
    void TearDown() override {
        // The target leaves the scheduler before the fixture gives up its own reference and before
        // the director goes away.
        director->getScheduler()->unscheduleUpdateForTarget(updates);
        updates->release();
        // The next case gets a new director: no scenes left on the stack, animation running.
        director->release();
        sg::setTimeOfDaySource(nullptr);
    }
    // The clock moves first and the frame runs after, so the argument is the time this frame
    // should measure. The default of 16667 microseconds is about a sixtieth of a second.
    void frame(int64_t advanceMicroseconds = 16667) {
        now += advanceMicroseconds;
        director->mainLoop();
    }

    int64_t now = 1'700'000'000'000'000;
    Log log;
    SGDirector* director = nullptr;
    UpdateProbe* updates = nullptr;
};

TEST_F(DirectorTest, FirstSceneEntersAfterUpdateAndBeforeFirstVisit) {
    ProbeScene* a = ProbeScene::make("A", &log);
    director->runWithScene(a);
    // runWithScene only queues the scene; the frame below makes it the running one and clears the
    // next-scene field.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getNextScene(), a);
    frame();
    EXPECT_EQ(log, (Log{"update", "enter A", "finish A", "draw A"}));
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(director->getNextScene(), nullptr);
    EXPECT_EQ(director->getSceneStack()->count(), 1u);
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(DirectorTest, ReplaceCleansUpOldSceneBeforeNewOneEntersAndDrawsSameFrame) {
    ProbeScene* a = ProbeScene::make("A", &log);
    director->runWithScene(a);
    frame();
    a->schedule(SG_TIMER_SELECTOR(ProbeScene::tick));
    frame();
    log.clear();

    ProbeScene* b = ProbeScene::make("B", &log);
    // This reference keeps the old scene alive past the switch. The pool's reference went in the
    // first frame, so a count of 1 further down means that only the test still holds it.
    a->retain();
    director->replaceScene(b);
    EXPECT_EQ(director->getRunningScene(), a) << "the running scene stays until the switch";
    frame();
    // The timer still ticks in this frame because the scheduler runs before the switch. The old
    // scene is fully cleaned up before the new one enters, and only the new one is drawn.
    EXPECT_EQ(log, (Log{"update", "tick A", "start A", "exit A", "cleanup A", "enter B", "finish B", "draw B"}));
    EXPECT_EQ(director->getSceneStack()->count(), 1u);
    EXPECT_EQ(director->getSceneStack()->objectAtIndex(0), b);
    EXPECT_EQ(a->getReferenceCount(), 1u) << "stack and running field let go of the old scene";

    // Cleanup removed the old scene's timer for good.
    log.clear();
    // Entering the scene by hand would set a merely paused timer going again. No "tick A" in the
    // next frame shows that cleanup removed it.
    a->onEnter();
    frame();
    EXPECT_EQ(log, (Log{"enter A", "update", "draw B"}));
    // Pairs with the onEnter above before the last reference is dropped.
    a->onExit();
    a->release();
}

TEST_F(DirectorTest, ReplaceSceneWithEmptyStackRunsTheScene) {
    // The cast gives access to isStopped(). It relies on the shared director being of this
    // subclass, which InitialState checks with a dynamic_cast.
    auto* stopped = static_cast<sg::SGDisplayLinkDirector*>(director);
    director->stopAnimation();
    ProbeScene* a = ProbeScene::make("A", &log);
    // With nothing on the stack there is no scene to replace, so the call acts like runWithScene:
    // the stack gets its first entry and the stopped animation starts.
    director->replaceScene(a);
    EXPECT_FALSE(stopped->isStopped()) << "runWithScene starts the animation";
    EXPECT_EQ(director->getSceneStack()->count(), 1u);
    frame();
    EXPECT_EQ(log, (Log{"update", "enter A", "finish A", "draw A"}));

    // A later replace cleans the outgoing scene up.
    log.clear();
    director->replaceScene(ProbeScene::make("B", &log));
    frame();
    EXPECT_EQ(log, (Log{"update", "start A", "exit A", "cleanup A", "enter B", "finish B", "draw B"}));
}

TEST_F(DirectorTest, NullScenesAreIgnored) {
    director->runWithScene(nullptr);
    director->replaceScene(nullptr);
    EXPECT_EQ(director->getSceneStack()->count(), 0u);
    EXPECT_EQ(director->getNextScene(), nullptr);
    frame();
    // The update still runs, but without a running scene nothing is drawn.
    EXPECT_EQ(log, (Log{"update"}));
}

TEST_F(DirectorTest, SceneRequestedDuringUpdateRunsThisFrameDuringDrawNextFrame) {
    director->runWithScene(ProbeScene::make("A", &log));
    frame();
    log.clear();

    ProbeScene* b = ProbeScene::make("B", &log);
    // The request comes from inside the scheduler update, ahead of the switch, so B enters and is
    // drawn in the same frame.
    updates->hook = [&] {
        director->replaceScene(b);
        updates->hook = nullptr;
    };
    frame();
    EXPECT_EQ(log, (Log{"update", "start A", "exit A", "cleanup A", "enter B", "finish B", "draw B"}));

    log.clear();
    ProbeScene* c = ProbeScene::make("C", &log);
    // Here the request comes after this frame's switch. B finishes the frame as the running scene
    // and C takes over in the next one. C outlives the pool drain in between, so the director must
    // hold its own reference to it.
    b->onDraw = [&] {
        director->replaceScene(c);
        b->onDraw = nullptr;
    };
    frame();
    EXPECT_EQ(log, (Log{"update", "draw B"}));
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"update", "start B", "exit B", "cleanup B", "enter C", "finish C", "draw C"}));
}

TEST_F(DirectorTest, PoolIsDrainedAfterDrawing) {
    ProbeScene* a = ProbeScene::make("A", &log);
    director->runWithScene(a);
    // The probe enters the pool during drawing, so its entry after "draw A" shows that the drain
    // comes last in the frame.
    a->onDraw = [&] { (new DrainProbe(&log))->autorelease(); };
    frame();
    EXPECT_EQ(log, (Log{"update", "enter A", "finish A", "draw A", "drained"}));
}

TEST_F(DirectorTest, StoppedDirectorDoesNothingUntilStarted) {
    director->runWithScene(ProbeScene::make("A", &log));
    frame();
    log.clear();
    director->stopAnimation();
    ProbeScene* a = static_cast<ProbeScene*>(director->getRunningScene());
    // The hook stays installed but cannot run while the director is stopped. It adds its own probe
    // in the first frame after the start, next to the one put into the pool below.
    a->onDraw = [&] { (new DrainProbe(&log))->autorelease(); };
    (new DrainProbe(&log))->autorelease();
    frame(5'000'000);
    EXPECT_TRUE(log.empty()) << "no update, no drawing, no drain";
    EXPECT_EQ(director->getTotalFrames(), 1u);

    // More time passes before the start. Measured from the last real frame, the next delta would
    // be 8.02 s; measured from the start it is the 0.02 s checked below.
    now += 3'000'000;
    director->startAnimation();
    frame(20'000);
    // One entry is for the probe that waited in the pool during the stop, the other for the probe
    // made by this frame's drawing.
    EXPECT_EQ(log, (Log{"update", "draw A", "drained", "drained"}));
    EXPECT_NEAR(updates->deltas.back(), 0.02f, 1e-6f) << "the first frame after a start measures from the start";
}

TEST_F(DirectorTest, OnlyAFrameBeforeTheFirstStartMeasuresNoTime) {
    // An explicit start gives the clock a point to measure from, so even the very first frame
    // reports 40 ms. Without it the first frame reports 0, as the next test shows.
    director->startAnimation();
    frame(40'000);
    ASSERT_EQ(updates->deltas.size(), 1u);
    EXPECT_NEAR(updates->deltas[0], 0.04f, 1e-6f);
}

TEST_F(DirectorTest, DeltaTimeFromIntegerClock) {
    frame();
    EXPECT_FLOAT_EQ(updates->deltas.at(0), 0.0f) << "the first frame measures no time";

    // The clock sits at 1.7e9 s: single-precision seconds could not resolve these steps.
    frame(1);
    frame(1000);
    frame(16667);
    frame(2'500'000);
    // The clock steps back 40 ms. The delta is held at 0, yet the earlier time becomes the new
    // reference: the next frame measures 0.999999 s and not 0.959999 s.
    frame(-40'000);
    frame(999'999);
    const std::vector<float> expected{0.0f, 0.000001f, 0.001f, 0.016667f, 2.5f, 0.0f, 0.999999f};
    ASSERT_EQ(updates->deltas.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The tolerance grows with the value: about 1e-7 s for the one-microsecond step and 2.6e-6
        // s for the 2.5 s step, where float rounding is coarser.
        EXPECT_NEAR(updates->deltas[i], expected[i], 1e-7f + expected[i] * 1e-6f) << "frame " << i;
        EXPECT_GE(updates->deltas[i], 0.0f);
    }
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.999999f);
}

TEST_F(DirectorTest, PauseStopsUpdatesAndQueuedFunctionsButNotDrawing) {
    director->runWithScene(ProbeScene::make("A", &log));
    frame();
    frame();
    log.clear();

    director->pause();
    EXPECT_TRUE(director->isPaused());
    // Pausing slows the frame rate to four a second, enough to keep the picture drawn.
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    int queuedRuns = 0;
    director->getScheduler()->postToMainThread([&] { ++queuedRuns; });
    frame(250'000);
    frame(60'000'000);
    EXPECT_EQ(log, (Log{"draw A", "draw A"})) << "drawing goes on, updates stop";
    EXPECT_EQ(queuedRuns, 0) << "queued functions wait while paused";

    // Pausing twice must not save the slow interval of 0.25 as the one to restore, or the resume
    // below would never get back to 1/60.
    director->pause();
    now += 5'000'000;  // a long gap, then the resume
    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60.0) << "a second pause keeps the saved interval";
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f);

    updates->deltas.clear();
    log.clear();
    frame(16'000);
    frame(17'000);
    EXPECT_EQ(log, (Log{"update", "draw A", "update", "draw A"}));
    // The queued function was kept through the pause and ran once over the two frames, not once in
    // each.
    EXPECT_EQ(queuedRuns, 1);
    ASSERT_EQ(updates->deltas.size(), 2u);
    EXPECT_NEAR(updates->deltas[0], 0.016f, 1e-6f) << "measured from the resume: paused time never reaches the scheduler";
    EXPECT_NEAR(updates->deltas[1], 0.017f, 1e-6f);
}

TEST_F(DirectorTest, ResumeWithoutPauseChangesNothing) {
    frame();
    frame(30'000);
    director->resume();
    // A real resume would have reset the delta to 0; here the 0.03 s of the last frame must
    // survive.
    EXPECT_NEAR(director->getDeltaTime(), 0.03f, 1e-6f);
    frame(10'000);
    EXPECT_NEAR(updates->deltas.back(), 0.01f, 1e-6f);
}

TEST_F(DirectorTest, ServiceSettersRetainNewReleaseOld) {
    sg::SGScheduler* original = director->getScheduler();
    auto* other = new sg::SGScheduler();
    // Swapping the scheduler makes the director release the original, which could be the last
    // reference. Holding one here allows it to be put back.
    original->retain();
    director->setScheduler(other);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    // Setting the current scheduler again leaves the count at 2: neither a leaked reference nor a
    // release too many.
    director->setScheduler(other);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    // The original has to be back before TearDown, which unschedules the update target from
    // whatever scheduler the director then holds.
    director->setScheduler(original);
    EXPECT_EQ(other->getReferenceCount(), 1u);
    other->release();
    original->release();
}

// Expects a director that no test has configured, so it has to run before the tests below that set
// a window size or a projection.
TEST(DirectorStartup, InitialState) {
    SGDirector* director = SGDirector::sharedDirector();
    EXPECT_EQ(director, SGDirector::sharedDirector());
    EXPECT_NE(dynamic_cast<sg::SGDisplayLinkDirector*>(director), nullptr);
    EXPECT_NE(director->getScheduler(), nullptr);
    EXPECT_NE(director->getActionManager(), nullptr);
    EXPECT_NE(director->getTouchDispatcher(), nullptr);
    EXPECT_NE(director->getKeypadDispatcher(), nullptr);
    EXPECT_NE(director->getAccelerometer(), nullptr);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60.0);
    EXPECT_EQ(director->getProjection(), SGDirector::kProjection3D);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(director->getWinSize().equals(SGSize(0, 0)));
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_TRUE(director->getVisibleSize().equals(SGSize(0, 0)));
    EXPECT_TRUE(director->getVisibleOrigin().equals(SGPoint(0, 0)));
    EXPECT_EQ(director->getClassTypeInfo(), director->getClassTypeInfo());
    director->setViewport(); // no view: nothing
}

TEST(DirectorStartup, SceneCreatedBeforeDesignResolutionHasNoSize) {
    SGScene* scene = SGScene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->getContentSize().equals(SGSize(0, 0)));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(scene->getAnchorPoint().equals(SGPoint(0.5f, 0.5f)));

    // A scene takes its size from the director when it is created, so one created after this call
    // gets 1136 x 640.
    SGDirector::sharedDirector()->setWinSize(SGSize(1136, 640));
    EXPECT_TRUE(SGScene::create()->getContentSize().equals(SGSize(1136, 640)));
}

// Matrix tops after setProjection.
Mat4 top(unsigned int mode) {
    // Fetches a copy of the top matrix, so later projection changes do not alter what a test has
    // already read.
    Mat4 m;
    sg::matrixStackGet(mode, &m);
    return m;
}

// A design point (z = 0) through projection x modelview, after perspective division.
SGPoint toNormalised(float x, float y) {
    Mat4 p = top(sg::MatrixModeProjection);
    Mat4 mv = top(sg::MatrixModeModelview);
    Mat4 t;
    Mat4::multiply(&t, &p, &mv);
    // Elements are stored by column: 0, 4, 8 and 12 form the x row. With z = 0 the third column
    // drops out, and with w = 1 the fourth is added as it is.
    const float cx = t.mat[0] * x + t.mat[4] * y + t.mat[12];
    const float cy = t.mat[1] * x + t.mat[5] * y + t.mat[13];
    const float cw = t.mat[3] * x + t.mat[7] * y + t.mat[15];
    // Under the perspective projection w depends on the distance from the eye, so the division is
    // what puts the visible edges near -1 and 1.
    return SGPoint(cx / cw, cy / cw);
}

TEST(DirectorProjection, OrthographicMatrices) {
    SGDirector* director = SGDirector::sharedDirector();
    director->setWinSize(SGSize(1136, 640));
    director->setProjection(SGDirector::kProjection2D);
    EXPECT_EQ(director->getProjection(), SGDirector::kProjection2D);

    const Mat4 p = top(sg::MatrixModeProjection);
    // Width 1136 maps to a span of 2, shifted by -1: x = 0 gives -1 and x = 1136 gives 1. Element
    // 10 with a zero in 14 takes z from -1024 to 1024 onto 1 to -1.
    const float expected[16] = {2.0f / 1136, 0, 0, 0, 0, 2.0f / 640, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(p.mat[i], expected[i], 1e-7f) << "element " << i;
    }
    const Mat4 mv = top(sg::MatrixModeModelview);
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal, so this is the identity.
        EXPECT_FLOAT_EQ(mv.mat[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
    }
    // Touch coordinates count down from the top and GL coordinates up from the bottom: 640 - 100 =
    // 540, with x unchanged.
    const SGPoint gl = director->convertToGL(SGPoint(10, 100));
    EXPECT_NEAR(gl.x, 10.0f, 1e-3f);
    EXPECT_NEAR(gl.y, 540.0f, 1e-3f);
}

TEST(DirectorProjection, PerspectiveMatricesWithoutOffset) {
    SGDirector* director = SGDirector::sharedDirector();
    director->setWinSize(SGSize(1136, 640));
    director->setProjection(SGDirector::kProjection3D);

    // About 553.3. At that distance a 60 degree field of view shows some 319.5 points on either
    // side of the centre where the design has 320, hence the loose tolerance at the top edge
    // below.
    const float zEye = 640.0f / 1.1566f;
    // cot(30 degrees), with degrees turned to radians by the engine's 0.017453.
    const float f = static_cast<float>(1.0 / std::tan(30.0 * 0.017453));
    const float zNear = 0.1f;
    const float zFar = 2.0f * zEye;
    // The stack holds the perspective itself; only GL gets it divided by 512, the power of two
    // below the eye distance.
    const Mat4 p = top(sg::MatrixModeProjection);
    EXPECT_NEAR(p.mat[0], f / (1136.0f / 640.0f), 1e-5f);
    EXPECT_NEAR(p.mat[5], f, 1e-5f);
    EXPECT_NEAR(p.mat[10], (zFar + zNear) / (zNear - zFar), 1e-6f);
    EXPECT_EQ(p.mat[11], -1.0f);
    EXPECT_NEAR(p.mat[14], 2.0f * zFar * zNear / (zNear - zFar), 1e-5f);
    EXPECT_EQ(sg::matrixStackClipScale(), 1.0f / 512.0f);
    EXPECT_FLOAT_EQ(p.mat[12], 0.0f) << "no offset, no translation";
    EXPECT_FLOAT_EQ(p.mat[13], 0.0f);

    const Mat4 mv = top(sg::MatrixModeModelview);
    // The modelview moves the design centre (568, 320) to the origin and pushes the z = 0 plane
    // back by the eye distance.
    EXPECT_NEAR(mv.mat[12], -568.0f, 1e-3f);
    EXPECT_NEAR(mv.mat[13], -320.0f, 1e-3f);
    EXPECT_NEAR(mv.mat[14], -zEye, 1e-3f);

    const SGPoint centre = toNormalised(568, 320);
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    // Inverting the float perspective with near 0.1 costs a fraction of a point.
    const SGPoint gl = director->convertToGL(SGPoint(568, 0));
    EXPECT_NEAR(gl.x, 568.0f, 0.5f);
    EXPECT_NEAR(gl.y, 640.0f, 1.0f) << "top edge; the eye distance leaves a fraction of a point";

    director->setProjection(SGDirector::kProjection2D);
    EXPECT_EQ(sg::matrixStackClipScale(), 1.0f) << "the orthographic projection reaches GL as it is";
}

TEST(DirectorProjection, DesignOriginOffsetShiftsDrawingAndTouches) {
    // Fixed height: a 2448 x 1280 frame widens the 1136 x 640 design to 1224 x 640, offset 44.
    SGDirector* director = SGDirector::sharedDirector();
    // Handed over to the director below, which destroys a view when another replaces it.
    auto* view = new sg::SGEGLView();
    // The scale is 1280 / 640 = 2, so 2448 pixels are 1224 points wide, and the extra 88 split
    // into 44 on each side.
    view->setFrameSize(2448, 1280);
    view->setDesignResolutionSize(1136, 640, sg::kScreenFitFixedHeight);
    director->setOpenGLView(view);
    director->setWinSize(view->getDesignResolutionSize());
    director->setDesignOriginOffset(SGPoint(44, 0));
    director->setProjection(SGDirector::kProjection3D);
    ASSERT_TRUE(director->getWinSize().equals(SGSize(1224, 640)));

    const Mat4 p = top(sg::MatrixModeProjection);
    // The translation is applied to points before the projection, so it appears multiplied by the
    // x scale.
    EXPECT_NEAR(p.mat[12], 44.0f * p.mat[0], 1e-4f) << "projection x translation(44, 0, 0)";

    // A node at design x = 0 is drawn 44 points right of the visible left edge (design x = -44).
    const float halfWidth = 1224.0f / 2.0f;
    const SGPoint atZero = toNormalised(0, 320);
    const SGPoint atEdge = toNormalised(-44, 320);
    EXPECT_NEAR(atEdge.x, -1.0f, 0.002f);
    EXPECT_NEAR((atZero.x - atEdge.x) * halfWidth, 44.0f, 0.1f);

    // Touches: the visible left edge converts to design x = -44, the centre to 612 - 44.
    const SGPoint edge = director->convertToGL(SGPoint(0, 320));
    EXPECT_NEAR(edge.x, -44.0f, 1.1f);
    EXPECT_NEAR(edge.y, 320.0f, 0.5f);
    const SGPoint centre = director->convertToGL(SGPoint(612, 320));
    EXPECT_NEAR(centre.x, 568.0f, 0.5f);

    // The visible area starts left of design x = 0, so its origin is the negated offset.
    EXPECT_TRUE(director->getVisibleOrigin().equals(SGPoint(-44, 0)));
    EXPECT_TRUE(director->getVisibleSize().equals(view->getVisibleSize()));
}

TEST(DirectorProjection, EmptyWindowLeavesIdentity) {
    // A new director, with no window size yet.
    SGDirector::sharedDirector()->release();
    SGDirector* director = SGDirector::sharedDirector();
    for (SGDirector::Projection kind : {SGDirector::kProjection2D, SGDirector::kProjection3D}) {
        // Both kinds divide by the window size. At 0 x 0 the matrices must stay the identity
        // instead of filling up with infinities.
        director->setProjection(kind);
        const Mat4 p = top(sg::MatrixModeProjection);
        const Mat4 mv = top(sg::MatrixModeModelview);
        for (int i = 0; i < 16; ++i) {
            ASSERT_FLOAT_EQ(p.mat[i], i % 5 == 0 ? 1.0f : 0.0f);
            ASSERT_FLOAT_EQ(mv.mat[i], i % 5 == 0 ? 1.0f : 0.0f);
        }
    }
    const SGPoint unchanged = director->convertToGL(SGPoint(3, 4));
    EXPECT_TRUE(unchanged.equals(SGPoint(3, 4)));
}

TEST(DirectorView, AdoptingViewTakesDesignSizeAndDestroysReplacedView) {
    SGDirector* director = SGDirector::sharedDirector();
    auto* first = new sg::SGEGLView();
    first->setFrameSize(640, 1136);
    director->setOpenGLView(first);
    EXPECT_EQ(director->getOpenGLView(), first);
    EXPECT_TRUE(director->getWinSize().equals(SGSize(640, 1136)));

    auto* second = new sg::SGEGLView();
    second->setFrameSize(1136, 640);
    director->setOpenGLView(second); // destroys the first (checked by the sanitizer builds)
    EXPECT_TRUE(director->getWinSize().equals(SGSize(1136, 640)));
    // Adopting the view that is already set must not destroy it, or the pointer compared below
    // would be dangling.
    director->setOpenGLView(second);
    EXPECT_EQ(director->getOpenGLView(), second);

    // The shared view lives until process exit: replacing it must not destroy it.
    sg::SGEGLView* shared = sg::SGEGLView::sharedOpenGLView();
    shared->setFrameSize(320, 480);
    director->setOpenGLView(shared);
    director->setOpenGLView(new sg::SGEGLView());
    EXPECT_FLOAT_EQ(sg::SGEGLView::sharedOpenGLView()->getFrameSize().width, 320.0f);
}

} // namespace
