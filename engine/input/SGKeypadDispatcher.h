#pragma once

#include "engine/base/SGObject.h"

namespace sg {

class SGArray;
class SGKeypadDelegate;
struct RawPointerArray;

// Keeps the keypad delegates in registration order. Nothing produces key events, so nothing locks
// the dispatcher and the pending lists stay empty; key input is inert. Main thread only.
class SGKeypadDispatcher : public SGObject {
public:
    SGKeypadDispatcher();
    ~SGKeypadDispatcher() override;

    // Appends a handler for the delegate (no duplicate check); null does nothing.
    void addDelegate(SGKeypadDelegate* delegate);
    // Removes the first handler of the delegate, releasing it; null or unknown does nothing.
    void removeDelegate(SGKeypadDelegate* delegate);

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
