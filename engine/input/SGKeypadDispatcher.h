#pragma once

#include "engine/base/SGObject.h"

namespace sg {

class SGArray;
class SGKeypadDelegate;
struct RawPointerArray;

// The messages a keypad delegate receives.
enum class SGKeypadMessage { BackClicked, MenuClicked, KeyDown, KeyUp };

// Keeps the keypad delegates in registration order and delivers the platform's keys to them. While a
// message is delivered the dispatcher is locked: additions and removals made by the delegates wait
// until the delivery ends, and a delegate removed meanwhile receives nothing more. Main thread only.
class SGKeypadDispatcher : public SGObject {
public:
    SGKeypadDispatcher();
    ~SGKeypadDispatcher() override;

    // Appends a handler for the delegate (no duplicate check); null does nothing.
    void addDelegate(SGKeypadDelegate* delegate);
    // Removes the first handler of the delegate, releasing it; null or unknown does nothing.
    void removeDelegate(SGKeypadDelegate* delegate);

    // Hands the message (with the key code for KeyDown and KeyUp) to every delegate registered when
    // the delivery starts, in order. False when there was no delegate.
    bool dispatchKeypadMessage(SGKeypadMessage message, int code = 0);
    // Whether a handler of the delegate is registered (pending changes not counted).
    bool hasDelegate(const SGKeypadDelegate* delegate) const;

    // The SGKeypadHandler registrations, in order.
    SGArray* getDelegates() const { return m_delegates; }

private:
    SGKeypadDispatcher(const SGKeypadDispatcher&) = delete;
    SGKeypadDispatcher& operator=(const SGKeypadDispatcher&) = delete;

    void forceAddDelegate(SGKeypadDelegate* delegate);
    void forceRemoveDelegate(SGKeypadDelegate* delegate);

    SGArray* m_delegates;
    bool m_locked = false;
    bool m_toAdd = false;
    bool m_toRemove = false;
    // Delegates waiting for the end of the dispatch (not retained), room for 8 each to start with.
    RawPointerArray* m_delegatesToAdd;
    RawPointerArray* m_delegatesToRemove;
};

} // namespace sg
