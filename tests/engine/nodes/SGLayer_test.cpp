/*
 * Drives layers on and off stage and checks what the shared touch, keypad and accelerometer
 * dispatchers then do with them. A test layer writes the calls it receives into a log owned by the
 * test, touchDown pushes a touch through the director's dispatcher, and the test compares the log,
 * so delivery, order and swallowing all show up as text. The dispatchers are shared by the whole
 * process, so a registration left behind by one test would alter the counts and logs of the next.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/SGArray.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/input/SGKeypadDispatcher.h"
#include "engine/nodes/SGLayer.h"
#include "engine/nodes/SGScene.h"
#include "engine/base/SGSet.h"
#include "engine/input/SGTouch.h"
#include "engine/input/SGTouchDispatcher.h"
#include "engine/input/SGTouchScriptHandlerEntry.h"
#include "engine/input/AccelerometerDispatcher.h"

using sg::SGDirector;
using sg::SGLayer;
using sg::SGPoint;
using sg::SGSize;

namespace {

using Log = std::vector<std::string>;

// A layer that logs the touch operations it receives and claims every single touch.
class TouchLayer : public SGLayer {
public:
    // Calls init itself so that a test can use the layer right after new. The log is only borrowed
    // and must outlive the layer.
    TouchLayer(std::string name, Log* log) : m_name(std::move(name)), m_log(log) { init(); }

    // The hook runs after the entry is logged and before the claim is returned, so whatever it
    // does happens in the middle of a dispatch. PriorityChangeReRegisters depends on that.
    bool touchBegan(sg::SGTouch* touch, sg::SGEvent* event) override {
        m_log->push_back(m_name + " began");
        if (onBegan) {
            onBegan();
        }
        return SGLayer::touchBegan(touch, event);
    }
    void touchesBegan(sg::SGSet* touches, sg::SGEvent* event) override {
        m_log->push_back(m_name + " touches");
        SGLayer::touchesBegan(touches, event);
    }

    // Empty by default, and then skipped.
    std::function<void()> onBegan;

private:
    std::string m_name;
    Log* m_log;
};

// Sends one touch-began set with a fresh touch through the director's touch dispatcher.
void touchDown() {
    // Kept across calls and tests, so successive touches use ids 0, 1, 2, 3, 4 and then 0 again.
    static int id = 0;
    auto* touch = new sg::SGTouch();
    touch->setTouchInfo(id++ % 5, 10.0f, 10.0f);
    auto* touches = new sg::SGSet();
    touches->addObject(touch);
    // The set keeps the touch alive from here, so the local reference can go.
    touch->release();
    SGDirector::sharedDirector()->getTouchDispatcher()->touchesBegan(touches, nullptr);
    // End it so that no claimed touch outlives the test step.
    SGDirector::sharedDirector()->getTouchDispatcher()->touchesEnded(touches, nullptr);
    // The same set serves both began and ended, so it is released only after the second call.
    touches->release();
}

// Counts the handlers of the whole process, so expecting exactly 0 or 1 works only if no other
// layer is still registered.
unsigned int keypadHandlers() {
    return SGDirector::sharedDirector()->getKeypadDispatcher()->getDelegates()->count();
}

sg::SGAccelerometerDelegate* accelerometerDelegate() {
    return sg::AccelerometerDispatcher::sharedAccelerometerDispather()->getDelegate();
}

TEST(Layer, InitialValues) {
    // Must come before the layer is built, because its constructor runs init, which takes the
    // content size from the window.
    SGDirector::sharedDirector()->setWinSize(SGSize(1136, 640));
    Log log;
    auto* layer = new TouchLayer("L", &log);
    EXPECT_TRUE(layer->getContentSize().equals(SGSize(1136, 640)));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(layer->getAnchorPoint().equals(SGPoint(0.5f, 0.5f)));
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());
    EXPECT_FALSE(layer->isKeypadEnabled());
    EXPECT_EQ(layer->getTouchMode(), SGLayer::kTouchesAllAtOnce);
    EXPECT_EQ(layer->getTouchPriority(), 0);
    EXPECT_TRUE(layer->touchBegan(nullptr, nullptr)) << "a plain layer claims the touch";
    layer->release();
}

TEST(Layer, TouchRegistrationOnlyWhileOnStage) {
    Log log;
    auto* layer = new TouchLayer("L", &log);
    layer->setTouchEnabled(true);
    touchDown();
    EXPECT_TRUE(log.empty()) << "enabled but not running: no registration";

    // Entering the stage with the flag already set is enough to register; the flag is not set
    // again.
    layer->onEnter();
    touchDown();
    EXPECT_EQ(log, (Log{"L touches"})) << "all at once: a standard delegate";

    layer->onExit();
    touchDown();
    layer->onEnter();
    // Takes effect at once while the layer is on stage. The check below covers two silent touches:
    // one after onExit and one after this call.
    layer->setTouchEnabled(false);
    touchDown();
    EXPECT_EQ(log, (Log{"L touches"}));
    layer->onExit();
    layer->release();
}

TEST(Layer, ChildLayerAtParentPriorityGetsTouchesFirst) {
    Log log;
    auto* parent = new TouchLayer("parent", &log);
    auto* child = new TouchLayer("child", &log);
    for (SGLayer* layer : {static_cast<SGLayer*>(parent), static_cast<SGLayer*>(child)}) {
        layer->setTouchMode(SGLayer::kTouchesOneByOne);
        layer->setTouchEnabled(true);
    }
    parent->addChild(child);
    // Only the parent is entered by hand; the child enters through it.
    parent->onEnter();
    touchDown();
    EXPECT_EQ(log, (Log{"child began"})) << "the child registered later, ahead of the parent, and swallows";
    parent->onExit();
    child->release();
    parent->release();
}

TEST(Layer, PriorityChangeReRegisters) {
    Log log;
    auto* a = new TouchLayer("A", &log);
    auto* b = new TouchLayer("B", &log);
    a->setTouchMode(SGLayer::kTouchesOneByOne);
    b->setTouchMode(SGLayer::kTouchesOneByOne);
    // B waits at 5 while A stays at the default 0. Lower numbers go first, so A claims the first
    // touch and B never sees it.
    b->setTouchPriority(5);
    a->setTouchEnabled(true);
    b->setTouchEnabled(true);
    a->onEnter();
    b->onEnter();
    touchDown();
    // Moves A behind B while on stage: 10 against 5, so the next touch goes to B.
    a->setTouchPriority(10);
    touchDown();
    EXPECT_EQ(log, (Log{"A began", "B began"}));

    // From inside a dispatch the re-add cancels the pending removal: the old priority stays.
    log.clear();
    b->onBegan = [&] { b->setTouchPriority(20); };
    touchDown();
    // With the hook gone, the second touch only probes the order. Had 20 been applied, A at 10
    // would now come first; B answering shows that it is still at 5.
    b->onBegan = nullptr;
    touchDown();
    EXPECT_EQ(log, (Log{"B began", "B began"}));

    a->onExit();
    b->onExit();
    a->release();
    b->release();
}

TEST(Layer, AllAtOnceRegistersAtPriorityZero) {
    Log log;
    auto* low = new TouchLayer("low", &log);
    auto* high = new TouchLayer("high", &log);
    // If these priorities counted, low at -100 would be logged first. Both layers appear in the
    // log because all-at-once delivery does not stop at the first receiver.
    low->setTouchPriority(-100);
    high->setTouchPriority(100);
    low->setTouchEnabled(true);
    high->setTouchEnabled(true);
    low->onEnter();
    high->onEnter();
    touchDown();
    EXPECT_EQ(log, (Log{"high touches", "low touches"})) << "equal priority 0: newest first";
    low->onExit();
    high->onExit();
    low->release();
    high->release();
}

TEST(Layer, ScriptEntryForSingleTouchesRegistersTargetedWithItsPriority) {
    Log log;
    auto* layer = new TouchLayer("scripted", &log);
    auto* other = new TouchLayer("other", &log);
    other->setTouchMode(SGLayer::kTouchesOneByOne);
    other->setTouchPriority(-10);
    other->setTouchEnabled(true);
    other->onEnter();

    // The test sets no touch mode or priority on this layer, so the targeted call can only come
    // from the entry. At the default priority 0 it would lose to the other layer at -10.
    layer->registerScriptTouchHandler(7, false, -50, true);
    ASSERT_NE(layer->getScriptTouchHandlerEntry(), nullptr);
    layer->setTouchEnabled(true);
    layer->onEnter();
    touchDown();
    EXPECT_EQ(log, (Log{"scripted began"})) << "targeted at -50, ahead of -10, swallowing";

    layer->onExit();
    layer->unregisterScriptTouchHandler();
    EXPECT_EQ(layer->getScriptTouchHandlerEntry(), nullptr);
    other->onExit();
    layer->release();
    other->release();
}

TEST(Layer, KeypadRegistrationFollowsStageAndFlag) {
    Log log;
    auto* layer = new TouchLayer("L", &log);
    layer->setKeypadEnabled(true);
    EXPECT_EQ(keypadHandlers(), 0u);
    layer->onEnter();
    EXPECT_EQ(keypadHandlers(), 1u);
    // One reference belongs to the test and one to the handler. After onExit the count is back to
    // 1, so the final release is the last one.
    EXPECT_EQ(layer->getReferenceCount(), 2u) << "the handler retains the layer";
    // Setting the flag to the value it already has must not add a second handler.
    layer->setKeypadEnabled(true);
    EXPECT_EQ(keypadHandlers(), 1u);
    layer->setKeypadEnabled(false);
    EXPECT_EQ(keypadHandlers(), 0u);
    layer->setKeypadEnabled(true);
    EXPECT_EQ(keypadHandlers(), 1u);
    layer->onExit();
    EXPECT_EQ(keypadHandlers(), 0u);
    EXPECT_EQ(layer->getReferenceCount(), 1u);
    layer->release();
}

TEST(Layer, AccelerometerDelegateOnlyWhileOnStage) {
    Log log;
    auto* layer = new TouchLayer("L", &log);
    layer->setAccelerometerEnabled(true);
    EXPECT_EQ(accelerometerDelegate(), nullptr);
    layer->onEnter();
    EXPECT_EQ(accelerometerDelegate(), layer);
    layer->setAccelerometerEnabled(false);
    EXPECT_EQ(accelerometerDelegate(), nullptr);
    layer->setAccelerometerEnabled(true);
    EXPECT_EQ(accelerometerDelegate(), layer);
    layer->onExit();
    EXPECT_EQ(accelerometerDelegate(), nullptr);
    // Called after onExit on purpose: with the flag still on, this call alone makes the layer the
    // delegate again.
    layer->onEnterTransitionDidFinish();
    EXPECT_EQ(accelerometerDelegate(), layer) << "the transition end registers again";
    layer->setAccelerometerEnabled(false);
    layer->release();
}

TEST(Layer, SceneRegistersItsLayersWhenRunAndReleasesThemWhenReplaced) {
    Log log;
    SGDirector* director = SGDirector::sharedDirector();
    auto* layer = new TouchLayer("L", &log);
    layer->setTouchEnabled(true);
    layer->setKeypadEnabled(true);
    sg::SGScene* scene = sg::SGScene::create();
    scene->addChild(layer);
    // The scene holds the layer from here on, so the pointer is not used again.
    layer->release();
    director->runWithScene(scene);
    // One loop is run after each scene request before anything is checked.
    director->mainLoop();
    touchDown();
    EXPECT_EQ(keypadHandlers(), 1u);
    director->replaceScene(sg::SGScene::create());
    director->mainLoop();
    touchDown();
    EXPECT_EQ(keypadHandlers(), 0u);
    // One entry for two touches: the second came after the replacement and reached nobody.
    EXPECT_EQ(log, (Log{"L touches"}));
}

TEST(Layer, AdoptedViewDeliversTouchesToLayers) {
    Log log;
    SGDirector* director = SGDirector::sharedDirector();
    // Switched off first, so that finding it on afterwards proves setOpenGLView did it.
    director->getTouchDispatcher()->setDispatchEvents(false);
    auto* view = new sg::SGEGLView();
    view->setFrameSize(640, 1136);
    director->setOpenGLView(view);
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());

    auto* layer = new TouchLayer("L", &log);
    layer->setTouchEnabled(true);
    layer->onEnter();
    const std::int32_t ids[] = {42};
    const float xs[] = {100.0f};
    const float ys[] = {200.0f};
    view->handleTouchesBegin(1, ids, xs, ys);
    // Ends the touch under the same id, 42. Nothing is logged, since the test layer records only
    // the began calls.
    view->handleTouchesEnd(1, ids, xs, ys);
    EXPECT_EQ(log, (Log{"L touches"}));
    layer->onExit();
    layer->release();
}

} // namespace
