#pragma once

#include <memory>

#include "engine/input/SGTouchDelegate.h"
#include "engine/math/SGPoint.h"
#include "player/screens/KXPObjectManipulator.h"

// The on-screen joystick: a drag that starts inside its area (the model's "Scale" x 100, centred on
// the node) steers the characters of the current input controller. Joystick style: the offset from
// the touch-down point, turned by the model's "Rotation" and scaled by the sensitivity / 100, is the
// move direction (neither normalised nor clamped). Absolute style: each finger movement goes on as a
// move input. Release stops the characters; a cancelled touch changes nothing. Registered with the
// touch dispatcher (priority 0, swallowing) only while on the stage, so a control of a screen that is
// gone never keeps claiming touches. Main thread only.
class KXPObjectButtonJoystick : public KXPObjectManipulator, public sg::SGTouchDelegate {
public:
    KXPObjectButtonJoystick();
    ~KXPObjectButtonJoystick() override;

    // An autoreleased joystick of the model (an empty model gives a joystick that moves nothing).
    static KXPObjectButtonJoystick* create(const std::shared_ptr<KXModelObjectManipulator>& model);

    // The base step, then the node sits at the model's position (state 0, time 0).
    void initWithModel(const std::shared_ptr<KXModelObjectManipulator>& model) override;

    // Registers with the director's touch dispatcher / leaves it.
    void onEnter() override;
    void onExit() override;

    bool touchBegan(sg::SGTouch* touch, sg::SGEvent* event) override;
    void touchMoved(sg::SGTouch* touch, sg::SGEvent* event) override;
    void touchEnded(sg::SGTouch* touch, sg::SGEvent* event) override;

    // View coordinates (origin top left) of the touch that started the current drag.
    sg::SGPoint startPoint() const { return m_startPoint; }

private:
    void registerTouches();
    void unregisterTouches();
    // The view-space offset turned into scene space: y flipped, then rotated by the model's rotation.
    sg::SGPoint toSceneDirection(const sg::SGPoint& viewOffset) const;

    sg::SGPoint m_startPoint;
    bool m_registered = false;
};
