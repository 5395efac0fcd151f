#pragma once

#include <cstdint>
#include <memory>

#include "engine/input/SGTouchDelegate.h"
#include "engine/math/SGPoint.h"
#include "engine/nodes/SGNode.h"

class KXModelObjectSwipeControl;

// The swipe area: a stroke that starts inside it (the model's "Scale" x 100, centred on the node) and
// travels more than 30 points within half a second is sent once to the current input controller as
// code 14 right, 13 left, 16 down or 15 up (horizontal tests first), with the control as the sender
// (its user object holds the model). A stroke starting at a view x or y of exactly 0 is never
// recognised. Registered with the touch dispatcher (priority 0, swallowing) only while on the stage.
// Main thread only.
class KXPObjectSwipeControl : public sg::SGNode, public sg::SGTouchDelegate {
public:
    // Microseconds of the engine clock; replaceable for tests.
    using Clock = std::int64_t (*)();

    explicit KXPObjectSwipeControl(const std::shared_ptr<KXModelObjectSwipeControl>& model);
    ~KXPObjectSwipeControl() override;

    // An autoreleased swipe control of the model.
    static KXPObjectSwipeControl* create(const std::shared_ptr<KXModelObjectSwipeControl>& model);
    // Replaces the clock of every swipe control; null restores the engine clock.
    static void setClock(Clock clock);

    // Stores the model; with one, the node sits at its position (state 0, time 0) and carries it in a
    // model holder as its user object; without one, at (0, 0) with no user object.
    void initWithModel(const std::shared_ptr<KXModelObjectSwipeControl>& model);

    void onEnter() override;
    void onExit() override;

    bool touchBegan(sg::SGTouch* touch, sg::SGEvent* event) override;
    void touchMoved(sg::SGTouch* touch, sg::SGEvent* event) override;
    void touchEnded(sg::SGTouch* touch, sg::SGEvent* event) override;

    const std::shared_ptr<KXModelObjectSwipeControl>& model() const { return m_model; }
    // View coordinates of the stroke's start; (0, 0) when no stroke is in progress.
    sg::SGPoint startPoint() const { return m_startPoint; }
    std::int64_t startTime() const { return m_startTime; }

private:
    void registerTouches();
    void unregisterTouches();
    void resetStroke();

    std::shared_ptr<KXModelObjectSwipeControl> m_model;
    sg::SGPoint m_startPoint;
    std::int64_t m_startTime = 0;
    bool m_registered = false;
};
