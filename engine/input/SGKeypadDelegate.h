#pragma once

namespace sg {

// Receiver of key events. Every operation does nothing by default. A delegate that is also an
// SGObject is retained while it is registered with the keypad dispatcher.
class SGKeypadDelegate {
public:
    virtual ~SGKeypadDelegate() = default;

    virtual void keyBackClicked() {}
    virtual void keyDown(int code) { (void)code; }
    virtual void keyUp(int code) { (void)code; }
    virtual void keyMenuClicked() {}
};

} // namespace sg
