/*
 * Delivers keypad events to registered delegates in the order they were added, each wrapped in a
 * handler held by an array. While a dispatch runs, the array is locked: additions and removals go
 * to two pending lists, and the outermost dispatch applies them once its loop has ended. Outside a
 * dispatch both take effect at once.
 */
#include "engine/SGKeypadDispatcher.h"

#include "engine/RawPointerArray.h"
#include "engine/SGArray.h"
#include "engine/SGKeypadDelegate.h"
#include "engine/SGKeypadHandler.h"

namespace sg {

SGKeypadDispatcher::SGKeypadDispatcher()
    : m_delegates(new SGArray()),
      m_delegatesToAdd(RawPointerArray::create(8)),
      m_delegatesToRemove(RawPointerArray::create(8)) {}

SGKeypadDispatcher::~SGKeypadDispatcher() {
    m_delegates->release();
    RawPointerArray::destroy(&m_delegatesToAdd);
    RawPointerArray::destroy(&m_delegatesToRemove);
}

void SGKeypadDispatcher::addDelegate(SGKeypadDelegate* delegate) {
    if (!delegate) {
        return;
    }
    if (m_locked) {
        m_delegatesToAdd->appendValueWithResize(delegate);
        m_toAdd = true;
        return;
    }
    forceAddDelegate(delegate);
}

void SGKeypadDispatcher::removeDelegate(SGKeypadDelegate* delegate) {
    if (!delegate) {
        return;
    }
    if (m_locked) {
        // A removal cancels an addition made earlier in the same dispatch.
        if (m_delegatesToAdd->containsValue(delegate)) {
            m_delegatesToAdd->removeValue(delegate);
            return;
        }
        // The delegate stays in the array until the dispatch ends, so it still gets the current
        // event if its turn has not come yet.
        m_delegatesToRemove->appendValueWithResize(delegate);
        m_toRemove = true;
        return;
    }
    forceRemoveDelegate(delegate);
}

void SGKeypadDispatcher::forceAddDelegate(SGKeypadDelegate* delegate) {
    // The array keeps its own reference, so the creation reference is dropped after adding.
    // Nothing checks for duplicates: a delegate added twice has two handlers and hears each event
    // twice.
    SGKeypadHandler* handler = SGKeypadHandler::createRetained(delegate);
    m_delegates->addObject(handler);
    handler->release();
}

void SGKeypadDispatcher::forceRemoveDelegate(SGKeypadDelegate* delegate) {
    for (unsigned int i = 0; i < m_delegates->count(); ++i) {
        auto* handler = static_cast<SGKeypadHandler*>(m_delegates->objectAtIndex(i));
        if (handler->getDelegate() == delegate) {
            m_delegates->removeObjectAtIndex(i);
            // Only the first match goes, so a delegate added twice needs two removals.
            return;
        }
    }
}

bool SGKeypadDispatcher::dispatchKeypadEvent(KeypadEvent event, int code) {
    // A delegate may trigger another dispatch from its callback; remembering the earlier lock
    // state stops the inner call from unlocking the array under the outer loop.
    const bool nested = m_locked;
    m_locked = true;
    const unsigned int count = m_delegates->count();
    for (unsigned int i = 0; i < count; ++i) {
        SGKeypadDelegate* delegate = static_cast<SGKeypadHandler*>(m_delegates->objectAtIndex(i))->getDelegate();
        switch (event) {
        case KeypadEventBack:
            delegate->keyBackClicked();
            break;
        case KeypadEventMenu:
            delegate->keyMenuClicked();
            break;
        case KeypadEventKeyDown:
            delegate->keyDown(code);
            break;
        case KeypadEventKeyUp:
            delegate->keyUp(code);
            break;
        }
    }
    if (nested) {
        // The outer dispatch applies the pending changes.
        return count > 0;
    }
    m_locked = false;

    // Removals come before additions, so a delegate removed and then added again during one
    // dispatch ends up registered, at the end of the order.
    if (m_toRemove) {
        m_toRemove = false;
        for (unsigned int i = 0; i < m_delegatesToRemove->count; ++i) {
            forceRemoveDelegate(static_cast<SGKeypadDelegate*>(m_delegatesToRemove->items[i]));
        }
        m_delegatesToRemove->removeAllValues();
    }
    if (m_toAdd) {
        m_toAdd = false;
        for (unsigned int i = 0; i < m_delegatesToAdd->count; ++i) {
            forceAddDelegate(static_cast<SGKeypadDelegate*>(m_delegatesToAdd->items[i]));
        }
        m_delegatesToAdd->removeAllValues();
    }
    // True means that delegates were registered when the event came, not that one of them acted on
    // it.
    return count > 0;
}

} // namespace sg
