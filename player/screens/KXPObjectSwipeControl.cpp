/*
 * Turns a touch stroke into one swipe action. Entering the stage registers the control for
 * touches; a touch that begins inside the area stores its start point and time, and each move is
 * measured against them until the stroke is sent, grows too old or ends. The zero start point
 * doubles as the sign that no stroke is in progress, so resetStroke is what closes a stroke.
 */
#include "player/screens/KXPObjectSwipeControl.h"

#include "description/models/objects/KXModelObjectSwipeControl.h"
#include "engine/director/SGDirector.h"
#include "engine/input/SGTouch.h"
#include "engine/input/SGTouchDispatcher.h"
#include "engine/scheduling/SGTimeOfDay.h"
#include "player/objects/KXObjectModelHolder.h"
#include "player/objects/KXPInputActionCode.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPControlArea.h"

namespace {

// A stroke older than this (microseconds) is abandoned.
constexpr std::int64_t kMaxStrokeAge = 499999;
// Travel (points) a stroke needs on one axis.
constexpr float kSwipeDistance = 30.0f;

// The engine clock (fixed steps in headless runs).
std::int64_t systemClock()
{
    sg::SGTimeValue now{};
    sg::getTimeOfDay(&now);
    // Folds both parts into one count: 2 seconds and 500000 microseconds give 2500000.
    return now.seconds * 1000000 + now.microseconds;
}

KXPObjectSwipeControl::Clock g_swipeClock = &systemClock;

} // namespace

KXPObjectSwipeControl::KXPObjectSwipeControl(const std::shared_ptr<KXModelObjectSwipeControl>& model)
{
    initWithModel(model);
}

KXPObjectSwipeControl::~KXPObjectSwipeControl()
{
    // Does nothing when onExit has already unregistered the control.
    unregisterTouches();
}

KXPObjectSwipeControl* KXPObjectSwipeControl::create(const std::shared_ptr<KXModelObjectSwipeControl>& model)
{
    auto* control = new KXPObjectSwipeControl(model);
    control->init();
    control->autorelease();
    return control;
}

void KXPObjectSwipeControl::setClock(Clock clock)
{
    g_swipeClock = clock != nullptr ? clock : &systemClock;
}

void KXPObjectSwipeControl::initWithModel(const std::shared_ptr<KXModelObjectSwipeControl>& model)
{
    m_model = model;
    if (m_model) {
        setPosition(m_model->position(0, 0.0f));
        setUserObject(KXObjectModelHolder::create(m_model));
    } else {
        setPosition(sg::SGPoint(0.0f, 0.0f));
        setUserObject(nullptr);
    }
}

void KXPObjectSwipeControl::onEnter()
{
    sg::SGNode::onEnter();
    registerTouches();
}

void KXPObjectSwipeControl::onExit()
{
    // The dispatcher holds its delegates: leaving the stage lets the screen's control go.
    unregisterTouches();
    resetStroke();
    sg::SGNode::onExit();
}

void KXPObjectSwipeControl::registerTouches()
{
    sg::SGTouchDispatcher* dispatcher = sg::SGDirector::sharedDirector()->getTouchDispatcher();
    // The flag prevents a second registration. Without a dispatcher it stays false, so a later
    // onEnter tries again.
    if (m_registered || dispatcher == nullptr) {
        return;
    }
    dispatcher->addTargetedDelegate(this, 0, true);
    m_registered = true;
}

void KXPObjectSwipeControl::unregisterTouches()
{
    if (!m_registered) {
        return;
    }
    // Cleared before the removal, so no member is touched after the dispatcher has let go of its
    // reference.
    m_registered = false;
    if (sg::SGTouchDispatcher* dispatcher = sg::SGDirector::sharedDirector()->getTouchDispatcher()) {
        dispatcher->removeDelegate(this);
    }
}

void KXPObjectSwipeControl::resetStroke()
{
    m_startPoint = sg::SGPoint(0.0f, 0.0f);
    m_startTime = 0;
}

bool KXPObjectSwipeControl::touchBegan(sg::SGTouch* touch, sg::SGEvent*)
{
    if (!controlAreaContains(this, m_model.get(), touch)) {
        return false;
    }
    m_startPoint = touch->getLocationInView();
    m_startTime = g_swipeClock();
    return true;
}

void KXPObjectSwipeControl::touchMoved(sg::SGTouch* touch, sg::SGEvent*)
{
    // One zero coordinate is enough to count as no stroke; this also drops the moves that follow a
    // sent or abandoned stroke.
    if (m_startPoint.x == 0.0f || m_startPoint.y == 0.0f) {
        return;
    }
    // An age of 499999 still counts, 500000 does not. The age is tested before the distance, so a
    // late move is dropped however far it went.
    if (g_swipeClock() - m_startTime > kMaxStrokeAge) {
        resetStroke();
        return;
    }
    const sg::SGPoint here = touch->getLocationInView();
    const float dx = here.x - m_startPoint.x;
    const float dy = here.y - m_startPoint.y;
    int code = 0;
    // The first matching test wins: a move of 35 across and -80 down the view gives right, not up.
    // Exactly 30 is not enough. View y grows downwards, so a positive dy means down.
    if (dx > kSwipeDistance) {
        code = KXPInputActionSwipeRight;
    } else if (dx < -kSwipeDistance) {
        code = KXPInputActionSwipeLeft;
    } else if (dy > kSwipeDistance) {
        code = KXPInputActionSwipeDown;
    } else if (dy < -kSwipeDistance) {
        code = KXPInputActionSwipeUp;
    }
    if (code == 0) {
        return;
    }
    // Reset before sending, so the rest of this touch cannot send a second action; the next
    // touchBegan starts a new stroke.
    resetStroke();
    if (KXPInputController* controller = KXPInputController::current()) {
        controller->sendAction(this, code, 0);
    }
}

void KXPObjectSwipeControl::touchEnded(sg::SGTouch*, sg::SGEvent*)
{
    resetStroke();
}
