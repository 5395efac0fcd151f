#include "app/KeyRouter.h"

#include <cstdint>

#include "engine/director/SGDirector.h"
#include "engine/input/SGKeypadDispatcher.h"
#include "player/objects/KXPInputController.h"

namespace kx {

void KeyRouter::keyDown(const KeyCodes& codes) {
    if (codes.engine != KeyCodes::kNone) {
        deliver(true, codes.engine);
    }
    if (codes.binding != KeyCodes::kNone) {
        deliverBinding(true, codes.binding);
    }
}

void KeyRouter::keyUp(const KeyCodes& codes) {
    if (codes.binding != KeyCodes::kNone) {
        deliverBinding(false, codes.binding);
    }
    if (codes.engine != KeyCodes::kNone) {
        deliver(false, codes.engine);
    }
}

void KeyRouter::keyCancel(const KeyCodes& codes) {
    KXPInputController::shared()->keyCancelled(codes.engine, codes.binding);
}

void KeyRouter::deliverBinding(bool down, int code) {
    KXPInputController* controller = KXPInputController::shared();
    if (down) {
        controller->keyButtonDown(code);
    } else {
        controller->keyButtonUp(code);
    }
}

void KeyRouter::deliver(bool down, int code) {
    KXPInputController* controller = KXPInputController::shared();
    const std::uint64_t serial = controller->serial();
    sg::SGKeypadDispatcher* dispatcher = sg::SGDirector::sharedDirector()->getKeypadDispatcher();
    const bool dispatcherHolds = dispatcher != nullptr && dispatcher->hasDelegate(controller);
    if (dispatcher != nullptr) {
        dispatcher->dispatchKeypadMessage(down ? sg::SGKeypadMessage::KeyDown : sg::SGKeypadMessage::KeyUp, code);
    }
    // The delegates may have replaced or freed the controller meanwhile.
    if (!dispatcherHolds && KXPInputController::living(serial) == controller) {
        if (down) {
            controller->keyDown(code);
        } else {
            controller->keyUp(code);
        }
    }
}

} // namespace kx
