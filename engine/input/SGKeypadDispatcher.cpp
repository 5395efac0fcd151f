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

void SGKeypadDispatcher::forceAddDelegate(SGKeypadDelegate* delegate) {
    SGKeypadHandler* handler = SGKeypadHandler::createRetained(delegate);
    m_delegates->addObject(handler);
    handler->release();
}

void SGKeypadDispatcher::forceRemoveDelegate(SGKeypadDelegate* delegate) {
    for (unsigned int i = 0; i < m_delegates->count(); ++i) {
        auto* handler = static_cast<SGKeypadHandler*>(m_delegates->objectAtIndex(i));
        if (handler->getDelegate() == delegate) {
            m_delegates->removeObjectAtIndex(i);
            return;
        }
    }
}

} // namespace sg
