/*
 * Turns a drag into movement calls on the current input controller. Entering the stage registers
 * the node for touches, touchBegan decides whether a drag is taken and stores its start,
 * touchMoved sends a direction or a step, and touchEnded sends a zero direction. Offsets are
 * measured in view coordinates and pass through toSceneDirection before they reach the controller.
 */
#include "player/screens/KXPObjectButtonJoystick.h"

#include <cmath>

#include "description/models/objects/KXModelObjectManipulator.h"
#include "description/store/PlayerLog.h"
#include "engine/director/SGDirector.h"
#include "engine/input/SGTouch.h"
#include "engine/input/SGTouchDispatcher.h"
#include "player/objects/KXPInputController.h"
#include "player/screens/KXPControlArea.h"

namespace {

constexpr float kJoystickDegreesToRadians = 0.01745329f;

} // namespace

KXPObjectButtonJoystick::KXPObjectButtonJoystick() = default;

KXPObjectButtonJoystick::~KXPObjectButtonJoystick()
{
    // Does nothing after a normal onExit, since the registered flag is then already clear.
    unregisterTouches();
}

KXPObjectButtonJoystick* KXPObjectButtonJoystick::create(const std::shared_ptr<KXModelObjectManipulator>& model)
{
    auto* joystick = new KXPObjectButtonJoystick();
    joystick->init();
    joystick->initWithModel(model);
    joystick->autorelease();
    return joystick;
}

void KXPObjectButtonJoystick::initWithModel(const std::shared_ptr<KXModelObjectManipulator>& model)
{
    KXPObjectManipulator::initWithModel(model);
    if (m_model) {
        setPosition(m_model->position(0, 0.0f));
    }
}

void KXPObjectButtonJoystick::onEnter()
{
    KXPObjectManipulator::onEnter();
    registerTouches();
}

void KXPObjectButtonJoystick::onExit()
{
    // The dispatcher holds its delegates: leaving the stage lets the screen's control go.
    unregisterTouches();
    KXPObjectManipulator::onExit();
}

void KXPObjectButtonJoystick::registerTouches()
{
    sg::SGTouchDispatcher* dispatcher = sg::SGDirector::sharedDirector()->getTouchDispatcher();
    // The flag keeps repeated calls from adding a second registration. Without a dispatcher it
    // stays false, so a later onEnter tries again.
    if (m_registered || dispatcher == nullptr) {
        return;
    }
    dispatcher->addTargetedDelegate(this, 0, true);
    m_registered = true;
}

void KXPObjectButtonJoystick::unregisterTouches()
{
    if (!m_registered) {
        return;
    }
    // Cleared before the removal: should the dispatcher give up the last reference, the destructor
    // comes back into this method and must find nothing left to do.
    m_registered = false;
    if (sg::SGTouchDispatcher* dispatcher = sg::SGDirector::sharedDirector()->getTouchDispatcher()) {
        dispatcher->removeDelegate(this);
    }
}

bool KXPObjectButtonJoystick::touchBegan(sg::SGTouch* touch, sg::SGEvent*)
{
    // The local point serves the log line alone; the area test works from the touch itself.
    const sg::SGPoint local = convertToNodeSpace(touch->getLocation());
    playerLog("location :%f %f ", static_cast<double>(local.x), static_cast<double>(local.y));
    if (!controlAreaContains(this, m_model.get(), touch)) {
        return false;
    }
    // Kept in view coordinates because touchMoved subtracts it from getLocationInView; a scene
    // location here would mix two y directions.
    m_startPoint = touch->getLocationInView();
    return true;
}

sg::SGPoint KXPObjectButtonJoystick::toSceneDirection(const sg::SGPoint& viewOffset) const
{
    // Without a model the angle is 0 and only the y flip remains. With a rotation of 90, a view
    // offset of (10, 0) becomes (0, 10); with 0, an offset of (0, -20) becomes (0, 20).
    const float angle = (m_model ? m_model->rotation(0, 0.0f) : 0.0f) * kJoystickDegreesToRadians;
    const float x = viewOffset.x;
    const float y = -viewOffset.y;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return sg::SGPoint(x * c - y * s, x * s + y * c);
}

void KXPObjectButtonJoystick::touchMoved(sg::SGTouch* touch, sg::SGEvent*)
{
    // Looked up at each move, so no pointer to a controller is kept between events.
    KXPInputController* controller = KXPInputController::current();
    if (controller == nullptr) {
        return;
    }
    const float strength = sensitivity();
    const sg::SGPoint here = touch->getLocationInView();
    if (!m_absoluteControl) {
        // The offset is the whole way from the start point, so holding the finger away keeps the
        // direction. A drag of 20 to the right at sensitivity 50, unrotated, gives 20 * 50 * 0.01
        // = 10.
        const sg::SGPoint d = toSceneDirection(sg::SGPoint(here.x - m_startPoint.x, here.y - m_startPoint.y));
        controller->moveCharacters(sg::SGPoint(d.x * strength * 0.01f, d.y * strength * 0.01f));
        return;
    }
    // Measured from the previous event, so each call carries only the newest step: 4 points at
    // sensitivity 50 give 4 * 50 * 0.1 = 20.
    const sg::SGPoint previous = touch->getPreviousLocationInView();
    const sg::SGPoint d = toSceneDirection(sg::SGPoint(here.x - previous.x, here.y - previous.y));
    controller->applyMoveInput(d.x * strength * 0.1f, d.y * strength * 0.1f);
}

void KXPObjectButtonJoystick::touchEnded(sg::SGTouch*, sg::SGEvent*)
{
    if (KXPInputController* controller = KXPInputController::current()) {
        controller->moveCharacters(sg::SGPoint(0.0f, 0.0f));
    }
}
