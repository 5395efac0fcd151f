#pragma once

#include <cstdint>

namespace kx {

// One scripted platform event: a touch in pixels from the view's top left, or an
// application-state change, handed to the shell before the given frame is drawn.
struct InputEvent {
    enum class Kind {
        TouchBegin,
        TouchMove,
        TouchEnd,
        TouchCancel,
        ResignActive,
        BecomeActive,
        EnterBackground,
        EnterForeground
    };

    // Drawn frame, counted from 1, before which the event arrives.
    int frame = 0;
    Kind kind = Kind::TouchBegin;
    // Touch fields; zero for application-state changes.
    std::int32_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    // Line of the script the event came from, for messages.
    int line = 0;

    bool isTouch() const { return kind <= Kind::TouchCancel; }
};

} // namespace kx
