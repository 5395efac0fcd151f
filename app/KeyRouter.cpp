#include "app/KeyRouter.h"

#include <cstdint>

#include "engine/director/SGDirector.h"
#include "engine/input/SGKeypadDispatcher.h"
#include "player/objects/KXPInputController.h"
#include "player/objects/KXPInputKeyTarget.h"

namespace kx {

namespace {

bool isInterrupted(const KeyRouter::Interrupted& interrupted) {
    return interrupted && interrupted();
}

} // namespace

sg::SGPressRecord::Holder KeyRouter::holderOf(const KeyCodes& codes) {
    const std::uint64_t engine = static_cast<std::uint32_t>(codes.engine);
    const std::uint64_t binding = static_cast<std::uint32_t>(codes.binding);
    return sg::SGPressRecord::Holder{sg::SGPressRecord::Source::Key, static_cast<std::int64_t>((engine << 32) | binding)};
}

KeyCodes KeyRouter::codesOf(const sg::SGPressRecord::Holder& holder) {
    const auto id = static_cast<std::uint64_t>(holder.id);
    KeyCodes codes;
    codes.engine = static_cast<std::int32_t>(static_cast<std::uint32_t>(id >> 32));
    codes.binding = static_cast<std::int32_t>(static_cast<std::uint32_t>(id & 0xffffffffu));
    return codes;
}

void KeyRouter::keyDown(const KeyCodes& codes, const Interrupted& interrupted) {
    sg::SGPressRecord& record = sg::SGPressRecord::shared();
    const sg::SGPressRecord::Holder key = holderOf(codes);
    // Down again without coming up: held keys do not repeat.
    if (record.holds(key)) {
        return;
    }
    KXPInputController* controller = KXPInputController::shared();
    record.press(key, KXPInputController::keyScreen());
    // Nobody hears a key that goes down while the controls are off: its release will act nowhere.
    if (!controller->isEnabled()) {
        return;
    }
    record.hear(key, controller->serial());
    if (codes.binding != KeyCodes::kNone && controller->keyButtonDown(codes.binding, key)) {
        return;
    }
    if (codes.engine != KeyCodes::kNone && !isInterrupted(interrupted)) {
        deliver(true, codes.engine, key);
    }
}

void KeyRouter::keyUp(const KeyCodes& codes, const Interrupted& interrupted) {
    // Taking the press out lets go of the buttons it held (each released when no other holder
    // keeps it); it acts only on those it was the last holder of.
    const sg::SGPressRecord::Holder key = holderOf(codes);
    const sg::SGPressRecord::Released press = sg::SGPressRecord::shared().release(key);
    // A press nobody heard holds nothing: its release does nothing at all.
    if (press.heardBy == 0) {
        return;
    }
    actOnRelease(codes, press, interrupted);
    endHighlightHold(key);
}

void KeyRouter::keyCancel(const KeyCodes& codes) {
    const sg::SGPressRecord::Holder key = holderOf(codes);
    const sg::SGPressRecord::Released press = sg::SGPressRecord::shared().release(key);
    if (press.heardBy != 0 && !press.pressedItems && codes.engine != KeyCodes::kNone) {
        const KXPInputController::DeliveredKey delivered(key);
        KXPInputController::shared()->keyCancelled(codes.engine);
    }
    endHighlightHold(key);
}

void KeyRouter::actOnRelease(const KeyCodes& codes, const sg::SGPressRecord::Released& press,
                             const Interrupted& interrupted) {
    // The one place where a release is let act: the controller that heard its press, still current
    // and taking keys, with the screen it went down on still in front. Nothing after this decides it
    // again; any other release only lets go of what the key holds.
    KXPInputController* controller = KXPInputController::shared();
    const bool acts = press.heardBy == controller->serial() && controller->isEnabled() && !press.screenGone &&
                      press.screen == KXPInputController::keyScreen();
    if (press.pressedItems) {
        if (acts) {
            controller->keyButtonUp(press.items);
        }
        return;
    }
    if (codes.engine == KeyCodes::kNone) {
        return;
    }
    if (!acts || isInterrupted(interrupted)) {
        // As the key's own: it lets go of its own holds only.
        const KXPInputController::DeliveredKey delivered(holderOf(codes));
        controller->keyCancelled(codes.engine);
    } else {
        deliver(false, codes.engine, holderOf(codes));
    }
}

void KeyRouter::endHighlightHold(const sg::SGPressRecord::Holder& key) {
    // Whether or not its release reached a screen (a disabled or replaced controller, a panel, another
    // screen in front), the key's hold of the highlighted button ends with the key, acting nowhere.
    sg::SGPressRecord::shared().release(KXPInputKeyTarget::highlightHoldOf(key));
}

void KeyRouter::deliver(bool down, int code, const sg::SGPressRecord::Holder& key) {
    const KXPInputController::DeliveredKey delivered(key);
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
