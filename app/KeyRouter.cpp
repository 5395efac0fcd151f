#include "app/KeyRouter.h"

#include <cstdint>

#include "engine/director/SGDirector.h"
#include "engine/input/SGKeypadDispatcher.h"
#include "player/objects/KXPInputController.h"

namespace kx {

void KeyRouter::keyDown(int code) {
    deliver(true, code);
}

void KeyRouter::keyUp(int code) {
    deliver(false, code);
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
