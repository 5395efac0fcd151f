#pragma once

#include <cstdint>

#include "app/KeyCodes.h"

namespace kx {

// One scripted platform event: a touch in pixels from the view's top left, an application-state
// change, a key going down or up (by its key codes), or the answer to an alert, handed to the shell
// before the given frame is drawn.
struct InputEvent {
    enum class Kind {
        TouchBegin,
        TouchMove,
        TouchEnd,
        TouchCancel,
        ResignActive,
        BecomeActive,
        EnterBackground,
        EnterForeground,
        KeyDown,
        KeyUp,
        AlertAnswer
    };

    // Drawn frame, counted from 1, before which the event arrives.
    int frame = 0;
    Kind kind = Kind::TouchBegin;
    // Touch fields; zero for application-state changes.
    std::int32_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    // The button index of an alert answer (0 Cancel, 1 OK).
    std::int32_t code = 0;
    // The codes of a key event.
    KeyCodes keys;
    // Line of the script the event came from, for messages.
    int line = 0;

    bool isTouch() const { return kind <= Kind::TouchCancel; }
    bool isKey() const { return kind == Kind::KeyDown || kind == Kind::KeyUp; }
};

} // namespace kx
