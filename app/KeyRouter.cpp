#include "app/KeyRouter.h"

#include <cstdint>
#include <set>
#include <utility>

#include "engine/director/SGDirector.h"
#include "engine/input/SGKeypadDispatcher.h"
#include "player/objects/KXPInputController.h"

namespace kx {

namespace {

// The keys held down that went down on a button of the screen in front: their engine code is not
// delivered until they come up.
std::set<std::pair<int, int>>& buttonKeys() {
    static std::set<std::pair<int, int>> keys;
    return keys;
}

std::pair<int, int> keyOf(const KeyCodes& codes) {
    return {codes.engine, codes.binding};
}

bool isInterrupted(const KeyRouter::Interrupted& interrupted) {
    return interrupted && interrupted();
}

} // namespace

void KeyRouter::keyDown(const KeyCodes& codes, const Interrupted& interrupted) {
    if (codes.binding != KeyCodes::kNone && deliverBinding(true, codes.binding)) {
        buttonKeys().insert(keyOf(codes));
        return;
    }
    // Down again without coming up (it went down on a button before): still the button's.
    if (buttonKeys().count(keyOf(codes)) != 0) {
        return;
    }
    if (codes.engine != KeyCodes::kNone && !isInterrupted(interrupted)) {
        deliver(true, codes.engine);
    }
}

void KeyRouter::keyUp(const KeyCodes& codes, const Interrupted& interrupted) {
    const bool onButton = buttonKeys().erase(keyOf(codes)) != 0;
    if (codes.binding != KeyCodes::kNone) {
        deliverBinding(false, codes.binding);
    }
    if (codes.engine != KeyCodes::kNone && !onButton && !isInterrupted(interrupted)) {
        deliver(false, codes.engine);
    }
}

void KeyRouter::keyCancel(const KeyCodes& codes) {
    const bool onButton = buttonKeys().erase(keyOf(codes)) != 0;
    KXPInputController::shared()->keyCancelled(onButton ? KeyCodes::kNone : codes.engine, codes.binding);
}

bool KeyRouter::deliverBinding(bool down, int code) {
    KXPInputController* controller = KXPInputController::shared();
    if (down) {
        return controller->keyButtonDown(code);
    }
    controller->keyButtonUp(code);
    return false;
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
