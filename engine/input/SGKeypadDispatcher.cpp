/*
 * Delivers each key message to a snapshot of the registered handlers and postpones list changes
 * until the delivery is over. addDelegate() and removeDelegate() look at m_locked: unlocked they
 * change m_delegates at once, locked they only fill the two pending arrays.
 * dispatchKeypadMessage() sets the lock, calls the delegates, then applies the pending arrays
 * through the two force methods, which ignore the lock.
 */
#include "engine/input/SGKeypadDispatcher.h"

#include "engine/base/RawPointerArray.h"
#include "engine/base/SGArray.h"
#include "engine/input/SGKeypadDelegate.h"
#include "engine/input/SGKeypadHandler.h"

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
    // The delegate gets its handler only when the outermost delivery ends, so it does not see the
    // message now being delivered.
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
        m_delegatesToRemove->appendValueWithResize(delegate);
        m_toRemove = true;
        return;
    }
    forceRemoveDelegate(delegate);
}

bool SGKeypadDispatcher::dispatchKeypadMessage(SGKeypadMessage message, int code) {
    // Leaving before the lock is set means there is nothing to unlock or apply on this path.
    if (m_delegates->count() == 0) {
        return false;
    }
    // A delivery started by a delegate leaves the pending changes to the outer one.
    const bool outer = !m_locked;
    m_locked = true;
    // The handlers stay alive for the delivery even when a delegate removes itself.
    SGArray* handlers = new SGArray();
    for (unsigned int i = 0; i < m_delegates->count(); ++i) {
        handlers->addObject(m_delegates->objectAtIndex(i));
    }
    for (unsigned int i = 0; i < handlers->count(); ++i) {
        SGKeypadDelegate* delegate = static_cast<SGKeypadHandler*>(handlers->objectAtIndex(i))->getDelegate();
        // The snapshot still holds handlers whose removal was requested during this delivery, so
        // the pending list decides who is skipped. If A removes B from inside its own callback, B
        // is passed over when the loop reaches it.
        if (delegate == nullptr || m_delegatesToRemove->containsValue(delegate)) {
            continue;
        }
        switch (message) {
        case SGKeypadMessage::BackClicked:
            delegate->keyBackClicked();
            break;
        case SGKeypadMessage::MenuClicked:
            delegate->keyMenuClicked();
            break;
        case SGKeypadMessage::KeyDown:
            delegate->keyDown(code);
            break;
        case SGKeypadMessage::KeyUp:
            delegate->keyUp(code);
            break;
        }
    }
    handlers->release();
    // Only the outermost delivery may unlock; if a nested one did, the delegates still to be
    // called by the outer loop could change m_delegates directly.
    if (!outer) {
        return true;
    }
    m_locked = false;
    if (m_toRemove) {
        m_toRemove = false;
        // Removals are applied before additions, so a delegate removed and then added again in one
        // delivery loses its old handler, not the new one.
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
    return true;
}

bool SGKeypadDispatcher::hasDelegate(const SGKeypadDelegate* delegate) const {
    for (unsigned int i = 0; i < m_delegates->count(); ++i) {
        if (static_cast<SGKeypadHandler*>(m_delegates->objectAtIndex(i))->getDelegate() == delegate) {
            return true;
        }
    }
    return false;
}

void SGKeypadDispatcher::forceAddDelegate(SGKeypadDelegate* delegate) {
    SGKeypadHandler* handler = SGKeypadHandler::createRetained(delegate);
    m_delegates->addObject(handler);
    // The array holds its own reference, so dropping the creation count leaves the registration
    // owned by m_delegates alone.
    handler->release();
}

void SGKeypadDispatcher::forceRemoveDelegate(SGKeypadDelegate* delegate) {
    for (unsigned int i = 0; i < m_delegates->count(); ++i) {
        auto* handler = static_cast<SGKeypadHandler*>(m_delegates->objectAtIndex(i));
        if (handler->getDelegate() == delegate) {
            // Stopping here removes one registration per call; a delegate added twice needs two
            // removals.
            m_delegates->removeObjectAtIndex(i);
            return;
        }
    }
}

} // namespace sg
