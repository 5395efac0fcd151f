/*
 * Ties a layer's input switches to the director's touch, accelerometer and keypad services, and
 * passes incoming events to a script. The enable setters store their flag and contact a service
 * only while the layer is running. onEnter makes the registrations for flags set earlier; onExit
 * withdraws them but keeps the flags, so the layer registers again on its next entry. The event
 * callbacks go through runScript, which finds the engine and passes it the handler, the event name
 * and the layer.
 */
#include "engine/nodes/SGLayer.h"

#include "engine/input/SGAccelerometer.h"
#include "engine/director/SGDirector.h"
#include "engine/input/SGKeypadDispatcher.h"
#include "engine/scheduling/SGScriptEngine.h"
#include "engine/scheduling/SGScriptEngineSlot.h"
#include "engine/input/SGTouchDispatcher.h"
#include "engine/input/SGTouchScriptHandlerEntry.h"

namespace sg {

SGLayer::SGLayer() {
    SGNode::ignoreAnchorPointForPosition(true);
    SGNode::setAnchorPoint(SGPoint(0.5f, 0.5f));
}

SGLayer::~SGLayer() {
    if (m_scriptTouchHandlerEntry) {
        m_scriptTouchHandlerEntry->release();
    }
    // This class does not assign the keypad and accelerometer entries itself; a subclass that sets
    // these protected fields hands over a reference, which is released here.
    if (m_scriptKeypadHandlerEntry) {
        m_scriptKeypadHandlerEntry->release();
    }
    if (m_scriptAccelerateHandlerEntry) {
        m_scriptAccelerateHandlerEntry->release();
    }
}

bool SGLayer::init() {
    SGDirector* director = SGDirector::sharedDirector();
    if (!director) {
        return false;
    }
    setContentSize(director->getWinSize());
    m_touchEnabled = false;
    m_accelerometerEnabled = false;
    return true;
}

SGScriptEngine* SGLayer::scriptEngineFor(const SGScriptHandlerEntry* entry) const {
    // Either a script kind or an entry is enough to reach the engine; a layer with neither never
    // asks for it.
    if (m_scriptKind == kSGScriptKindNone && !entry) {
        return nullptr;
    }
    return sharedScriptEngineSlot()->getScriptEngine();
}

int SGLayer::runScript(const SGScriptHandlerEntry* entry, const char* event) {
    SGScriptEngine* engine = scriptEngineFor(entry);
    if (!engine) {
        return 0;
    }
    // A layer with a script kind but no entry passes handler 0, leaving the engine the event name
    // and the layer to go by.
    return engine->executeEvent(entry ? entry->getHandler() : 0, event, this);
}

void SGLayer::registerWithTouchDispatcher() {
    SGTouchDispatcher* dispatcher = SGDirector::sharedDirector()->getTouchDispatcher();
    if (!dispatcher) {
        return;
    }
    // An entry for single touches overrides the touch mode. An entry for multiple touches does
    // not: the mode then decides, and the entry's priority and swallowing are not used.
    if (m_scriptTouchHandlerEntry && !m_scriptTouchHandlerEntry->isMultipleTouches()) {
        dispatcher->addTargetedDelegate(this, m_scriptTouchHandlerEntry->getPriority(),
                                        m_scriptTouchHandlerEntry->getSwallowsTouches());
    } else if (m_touchMode == kTouchesOneByOne) {
        dispatcher->addTargetedDelegate(this, m_touchPriority, true);
    } else {
        dispatcher->addStandardDelegate(this, 0);
    }
}

void SGLayer::registerScriptTouchHandler(int handler, bool multipleTouches, int priority, bool swallowsTouches) {
    SGTouchScriptHandlerEntry* entry =
        SGTouchScriptHandlerEntry::create(handler, multipleTouches, priority, swallowsTouches);
    // The new entry is retained before the old one is released. Storing it does not contact the
    // dispatcher, so its priority and swallowing count from the next registration.
    entry->retain();
    unregisterScriptTouchHandler();
    m_scriptTouchHandlerEntry = entry;
}

void SGLayer::unregisterScriptTouchHandler() {
    if (m_scriptTouchHandlerEntry) {
        m_scriptTouchHandlerEntry->release();
        m_scriptTouchHandlerEntry = nullptr;
    }
}

bool SGLayer::isTouchEnabled() {
    return m_touchEnabled;
}

void SGLayer::setTouchEnabled(bool enabled) {
    if (enabled == m_touchEnabled) {
        return;
    }
    m_touchEnabled = enabled;
    // While the layer is not running the stored flag is enough, because onEnter reads it and
    // registers then.
    if (!m_running) {
        return;
    }
    if (enabled) {
        registerWithTouchDispatcher();
    } else if (SGTouchDispatcher* dispatcher = SGDirector::sharedDirector()->getTouchDispatcher()) {
        dispatcher->removeDelegate(this);
    }
}

void SGLayer::setTouchMode(TouchMode mode) {
    if (mode == m_touchMode) {
        return;
    }
    m_touchMode = mode;
    // setTouchEnabled ignores an unchanged value, so switching off and on is what makes a running
    // layer leave the dispatcher and rejoin under the new mode. Off the stage this only flips the
    // flag twice.
    if (m_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int SGLayer::getTouchMode() {
    return m_touchMode;
}

void SGLayer::setTouchPriority(int priority) {
    if (priority == m_touchPriority) {
        return;
    }
    // The layer's own priority reaches the dispatcher only in one-by-one mode without a
    // single-touch entry; the standard registration passes 0.
    m_touchPriority = priority;
    if (m_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int SGLayer::getTouchPriority() {
    return m_touchPriority;
}

bool SGLayer::isAccelerometerEnabled() {
    return m_accelerometerEnabled;
}

void SGLayer::setAccelerometerEnabled(bool enabled) {
    if (enabled == m_accelerometerEnabled) {
        return;
    }
    m_accelerometerEnabled = enabled;
    if (!m_running) {
        return;
    }
    if (SGAccelerometer* accelerometer = SGDirector::sharedDirector()->getAccelerometer()) {
        accelerometer->setDelegate(enabled ? this : nullptr);
    }
}

void SGLayer::setAccelerometerInterval(double interval) {
    // An interval given too early is dropped, not remembered, so set it after the accelerometer is
    // enabled and the layer is running.
    if (!m_accelerometerEnabled || !m_running) {
        return;
    }
    if (SGAccelerometer* accelerometer = SGDirector::sharedDirector()->getAccelerometer()) {
        accelerometer->setAccelerometerInterval(interval);
    }
}

bool SGLayer::isKeypadEnabled() {
    return m_keypadEnabled;
}

void SGLayer::setKeypadEnabled(bool enabled) {
    if (enabled == m_keypadEnabled) {
        return;
    }
    m_keypadEnabled = enabled;
    if (!m_running) {
        return;
    }
    if (SGKeypadDispatcher* dispatcher = SGDirector::sharedDirector()->getKeypadDispatcher()) {
        if (enabled) {
            dispatcher->addDelegate(this);
        } else {
            dispatcher->removeDelegate(this);
        }
    }
}

void SGLayer::onEnter() {
    SGDirector* director = SGDirector::sharedDirector();
    // The touch registration comes before SGNode::onEnter, so this layer is added ahead of any
    // child layer that registers as it enters.
    if (m_touchEnabled) {
        registerWithTouchDispatcher();
    }
    SGNode::onEnter();
    if (m_accelerometerEnabled) {
        if (SGAccelerometer* accelerometer = director->getAccelerometer()) {
            accelerometer->setDelegate(this);
        }
    }
    if (m_keypadEnabled) {
        if (SGKeypadDispatcher* dispatcher = director->getKeypadDispatcher()) {
            dispatcher->addDelegate(this);
        }
    }
}

void SGLayer::onEnterTransitionDidFinish() {
    // The accelerometer is shared, and another layer that exits after this one entered sets its
    // delegate to null. Setting it again here restores delivery to this layer once the transition
    // is over.
    if (m_accelerometerEnabled) {
        if (SGAccelerometer* accelerometer = SGDirector::sharedDirector()->getAccelerometer()) {
            accelerometer->setDelegate(this);
        }
    }
    SGNode::onEnterTransitionDidFinish();
}

void SGLayer::onExit() {
    SGDirector* director = SGDirector::sharedDirector();
    // Each removal depends on the current flag, matching the registration made under the same
    // flag. All of them come before SGNode::onExit, so this layer leaves the services before the
    // base class handles the exit.
    if (m_touchEnabled) {
        if (SGTouchDispatcher* dispatcher = director->getTouchDispatcher()) {
            dispatcher->removeDelegate(this);
        }
    }
    if (m_accelerometerEnabled) {
        if (SGAccelerometer* accelerometer = director->getAccelerometer()) {
            accelerometer->setDelegate(nullptr);
        }
    }
    if (m_keypadEnabled) {
        if (SGKeypadDispatcher* dispatcher = director->getKeypadDispatcher()) {
            dispatcher->removeDelegate(this);
        }
    }
    SGNode::onExit();
}

bool SGLayer::touchBegan(SGTouch* /*touch*/, SGEvent* /*event*/) {
    // The engine is checked first because runScript returns 0 both when there is no engine and
    // when the script answers 0. Without an engine the touch is claimed; with one, a result of 0
    // declines it and any other value claims it.
    if (scriptEngineFor(m_scriptTouchHandlerEntry)) {
        return runScript(m_scriptTouchHandlerEntry, "began") != 0;
    }
    return true;
}

void SGLayer::touchMoved(SGTouch* /*touch*/, SGEvent* /*event*/) {
    runScript(m_scriptTouchHandlerEntry, "moved");
}

void SGLayer::touchEnded(SGTouch* /*touch*/, SGEvent* /*event*/) {
    runScript(m_scriptTouchHandlerEntry, "ended");
}

void SGLayer::touchCancelled(SGTouch* /*touch*/, SGEvent* /*event*/) {
    runScript(m_scriptTouchHandlerEntry, "cancelled");
}

// The set callbacks send the same event names as the single-touch ones and ignore the script's
// result, as there is no claim to answer.
void SGLayer::touchesBegan(SGSet* /*touches*/, SGEvent* /*event*/) {
    runScript(m_scriptTouchHandlerEntry, "began");
}

void SGLayer::touchesMoved(SGSet* /*touches*/, SGEvent* /*event*/) {
    runScript(m_scriptTouchHandlerEntry, "moved");
}

void SGLayer::touchesEnded(SGSet* /*touches*/, SGEvent* /*event*/) {
    runScript(m_scriptTouchHandlerEntry, "ended");
}

void SGLayer::touchesCancelled(SGSet* /*touches*/, SGEvent* /*event*/) {
    runScript(m_scriptTouchHandlerEntry, "cancelled");
}

// The script is told that a sample arrived, but the sample itself is not passed on.
void SGLayer::didAccelerate(SGAcceleration* /*acceleration*/) {
    runScript(m_scriptAccelerateHandlerEntry, "accelerate");
}

// Key events use the keypad entry, so a touch entry alone does not make them reach a script.
void SGLayer::keyBackClicked() {
    runScript(m_scriptKeypadHandlerEntry, "backClicked");
}

void SGLayer::keyMenuClicked() {
    runScript(m_scriptKeypadHandlerEntry, "menuClicked");
}

} // namespace sg
