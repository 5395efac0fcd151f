#pragma once

namespace sg {

class SGEvent;
class SGSet;

// Receiver of the GL view's touch sets, one kind of change per call. The event may be null.
class EGLTouchDelegate {
public:
    virtual ~EGLTouchDelegate() = default;

    virtual void touchesBegan(SGSet* touches, SGEvent* event) = 0;
    virtual void touchesMoved(SGSet* touches, SGEvent* event) = 0;
    virtual void touchesEnded(SGSet* touches, SGEvent* event) = 0;
    virtual void touchesCancelled(SGSet* touches, SGEvent* event) = 0;
};

} // namespace sg
