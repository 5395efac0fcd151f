#pragma once

namespace sg {

class SGEvent;
class SGSet;
class SGTouch;

// Receiver of touches from the touch dispatcher: one by one (targeted) or as sets (standard).
// Every operation has an empty default; touchBegan claims nothing by default. The event is
// always null on this platform.
class SGTouchDelegate {
public:
    virtual ~SGTouchDelegate() = default;

    // True claims the touch: its moves and its end or cancel then reach this delegate.
    virtual bool touchBegan(SGTouch* /*touch*/, SGEvent* /*event*/) { return false; }
    virtual void touchMoved(SGTouch* /*touch*/, SGEvent* /*event*/) {}
    virtual void touchEnded(SGTouch* /*touch*/, SGEvent* /*event*/) {}
    virtual void touchCancelled(SGTouch* /*touch*/, SGEvent* /*event*/) {}

    virtual void touchesBegan(SGSet* /*touches*/, SGEvent* /*event*/) {}
    virtual void touchesMoved(SGSet* /*touches*/, SGEvent* /*event*/) {}
    virtual void touchesEnded(SGSet* /*touches*/, SGEvent* /*event*/) {}
    virtual void touchesCancelled(SGSet* /*touches*/, SGEvent* /*event*/) {}
};

} // namespace sg
