/*
 * Routes touch sets first to targeted handlers, touch by touch, and then passes what was not
 * swallowed to the standard handlers as a set. init() must run before delegates are added or
 * touches arrive, since the constructor leaves the lists null. The four public touch methods end
 * in touches(), which locks the lists while delegates are called. Registrations and removals made
 * meanwhile are parked in m_handlersToAdd, m_handlersToRemove and m_toQuit, and are applied in
 * that method's last steps.
 */
#include "engine/input/SGTouchDispatcher.h"

#include "engine/base/RawPointerArray.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGSet.h"
#include "engine/input/SGStandardTouchHandler.h"
#include "engine/input/SGTargetedTouchHandler.h"
#include "engine/input/SGTouch.h"
#include "engine/input/SGTouchDelegate.h"

namespace sg {

namespace {

// Linear search by delegate identity that returns the first match, or null when there is none. The
// result is borrowed from the list, so it is good only while the list or another owner holds the
// handler.
SGTouchHandler* findHandler(SGArray* list, SGTouchDelegate* delegate) {
    for (unsigned int i = 0; i < list->count(); ++i) {
        SGTouchHandler* handler = static_cast<SGTouchHandler*>(list->objectAtIndex(i));
        if (handler->getDelegate() == delegate) {
            return handler;
        }
    }
    return nullptr;
}

} // namespace

SGTouchDispatcher::SGTouchDispatcher()
    : m_targetedHandlers(nullptr), m_standardHandlers(nullptr), m_locked(false), m_toAdd(false),
      m_toRemove(false), m_handlersToAdd(nullptr), m_handlersToRemove(nullptr), m_toQuit(false),
      m_dispatchEvents(true) {}

SGTouchDispatcher::~SGTouchDispatcher() {
    releaseStorage();
}

void SGTouchDispatcher::releaseStorage() {
    if (m_targetedHandlers != nullptr) {
        m_targetedHandlers->release();
        m_targetedHandlers = nullptr;
    }
    if (m_standardHandlers != nullptr) {
        m_standardHandlers->release();
        m_standardHandlers = nullptr;
    }
    if (m_handlersToAdd != nullptr) {
        m_handlersToAdd->release();
        m_handlersToAdd = nullptr;
    }
    RawPointerArray::destroy(&m_handlersToRemove);
}

bool SGTouchDispatcher::init() {
    // Calling init() again starts from empty lists; earlier registrations and pending changes are
    // dropped.
    releaseStorage();
    m_targetedHandlers = new SGArray();
    m_targetedHandlers->initWithCapacity(8);
    m_standardHandlers = new SGArray();
    m_standardHandlers->initWithCapacity(4);
    m_handlersToAdd = new SGArray();
    m_handlersToAdd->initWithCapacity(8);
    m_handlersToRemove = RawPointerArray::create(8);
    m_locked = false;
    m_toAdd = false;
    m_toRemove = false;
    m_toQuit = false;
    m_dispatchEvents = true;
    return true;
}

void SGTouchDispatcher::forceAddHandler(SGTouchHandler* handler, SGArray* list) {
    // Counting the lower priorities gives the insertion index in a list kept in ascending order.
    // Adding priority 5 to 0, 5, 5, 10 gives position 1, so the new handler goes ahead of those
    // with equal priority.
    unsigned int position = 0;
    for (unsigned int i = 0; i < list->count(); ++i) {
        SGTouchHandler* existing = static_cast<SGTouchHandler*>(list->objectAtIndex(i));
        if (existing->getPriority() < handler->getPriority()) {
            ++position;
        }
        // One delegate has at most one handler per list: a second registration is ignored and the
        // first keeps its priority. The same delegate may still be in both the targeted and the
        // standard list.
        if (existing->getDelegate() == handler->getDelegate()) {
            return;
        }
    }
    list->insertObject(handler, position);
}

void SGTouchDispatcher::addDelegate(SGTouchHandler* handler, SGArray* list) {
    if (handler->getDelegate() == nullptr) {
        return;
    }
    if (!m_locked) {
        forceAddHandler(handler, list);
        return;
    }
    SGTouchDelegate* delegate = handler->getDelegate();
    // An addition after a removal in the same dispatch cancels that removal. A handler already in
    // the list then stays as it is, with its old priority, and the new one is not queued.
    if (m_handlersToRemove->containsValue(delegate)) {
        m_handlersToRemove->removeValue(delegate);
        return;
    }
    m_handlersToAdd->addObject(handler);
    m_toAdd = true;
}

void SGTouchDispatcher::addStandardDelegate(SGTouchDelegate* delegate, int priority) {
    SGTouchHandler* handler = new SGStandardTouchHandler(delegate, priority);
    addDelegate(handler, m_standardHandlers);
    // The lists keep their own reference; when the handler was rejected or not queued, this
    // release destroys it.
    handler->release();
}

void SGTouchDispatcher::addTargetedDelegate(SGTouchDelegate* delegate, int priority,
                                            bool swallowsTouches) {
    SGTouchHandler* handler = new SGTargetedTouchHandler(delegate, priority, swallowsTouches);
    addDelegate(handler, m_targetedHandlers);
    handler->release();
}

void SGTouchDispatcher::forceRemoveDelegate(SGTouchDelegate* delegate) {
    // Both lists are searched because a delegate can be registered in each of them.
    if (SGTouchHandler* handler = findHandler(m_standardHandlers, delegate)) {
        m_standardHandlers->removeObject(handler);
    }
    if (SGTouchHandler* handler = findHandler(m_targetedHandlers, delegate)) {
        m_targetedHandlers->removeObject(handler);
    }
}

void SGTouchDispatcher::removeDelegate(SGTouchDelegate* delegate) {
    if (delegate == nullptr) {
        return;
    }
    if (!m_locked) {
        forceRemoveDelegate(delegate);
        return;
    }
    // A handler still waiting to be added has not reached the lists, so taking it out of the queue
    // is enough.
    if (SGTouchHandler* pending = findHandler(m_handlersToAdd, delegate)) {
        m_handlersToAdd->removeObject(pending);
        return;
    }
    m_handlersToRemove->appendValueWithResize(delegate);
    m_toRemove = true;
}

void SGTouchDispatcher::removeAllDelegates() {
    if (m_locked) {
        m_toQuit = true;
        return;
    }
    m_standardHandlers->removeAllObjects();
    m_targetedHandlers->removeAllObjects();
}

void SGTouchDispatcher::touches(SGSet* touches, SGEvent* event, int kind) {
    m_locked = true;

    // The loops below run up to these counts, which relies on the lists not changing while
    // m_locked is set.
    const unsigned int targetedCount = m_targetedHandlers->count();
    const unsigned int standardCount = m_standardHandlers->count();
    // Swallowing takes touches out of the working set while the loop walks the original, so the
    // two must be separate objects. With only one kind of handler registered, no standard delegate
    // could notice a swallowed touch, and the copy is saved.
    const bool needsCopy = targetedCount > 0 && standardCount > 0;
    SGSet* working = needsCopy ? touches->copy() : touches;

    if (targetedCount > 0) {
        for (SGObject* member : *touches) {
            SGTouch* touch = static_cast<SGTouch*>(member);
            for (unsigned int i = 0; i < targetedCount; ++i) {
                SGTargetedTouchHandler* handler =
                    static_cast<SGTargetedTouchHandler*>(m_targetedHandlers->objectAtIndex(i));
                SGTouchDelegate* delegate = handler->getDelegate();
                SGSet* claimed = handler->getClaimedTouches();
                bool claimedNow = false;
                // Each targeted delegate is asked at the start of a touch, and its answer decides
                // whether it hears of that touch again. Without swallowing, several delegates can
                // claim the same touch, each in its own handler's set.
                if (kind == kTouchBegan) {
                    claimedNow = delegate->touchBegan(touch, event);
                    if (claimedNow) {
                        claimed->addObject(touch);
                    }
                } else if (claimed->containsObject(touch)) {
                    claimedNow = true;
                    if (kind == kTouchMoved) {
                        delegate->touchMoved(touch, event);
                    } else if (kind == kTouchEnded) {
                        delegate->touchEnded(touch, event);
                        claimed->removeObject(touch);
                    } else if (kind == kTouchCancelled) {
                        delegate->touchCancelled(touch, event);
                        claimed->removeObject(touch);
                    }
                }
                // For touches A and B where the first handler claims and swallows A, later
                // targeted handlers are not asked about A and the standard delegates receive only
                // B.
                if (claimedNow && handler->isSwallowsTouches()) {
                    if (needsCopy) {
                        working->removeObject(touch);
                    }
                    break;
                }
            }
        }
    }

    // When every touch was swallowed the working set is empty and the standard delegates are not
    // called.
    if (standardCount > 0 && working->count() > 0) {
        for (unsigned int i = 0; i < standardCount; ++i) {
            SGTouchDelegate* delegate =
                static_cast<SGTouchHandler*>(m_standardHandlers->objectAtIndex(i))->getDelegate();
            switch (kind) {
            case kTouchBegan:
                delegate->touchesBegan(working, event);
                break;
            case kTouchMoved:
                delegate->touchesMoved(working, event);
                break;
            case kTouchEnded:
                delegate->touchesEnded(working, event);
                break;
            case kTouchCancelled:
                delegate->touchesCancelled(working, event);
                break;
            default:
                break;
            }
        }
    }

    if (needsCopy) {
        working->release();
    }
    m_locked = false;

    // Until this point a removed delegate is still in the lists, so it can go on receiving calls
    // from the running dispatch.
    if (m_toRemove) {
        m_toRemove = false;
        for (unsigned int i = 0; i < m_handlersToRemove->count; ++i) {
            forceRemoveDelegate(static_cast<SGTouchDelegate*>(m_handlersToRemove->items[i]));
        }
        m_handlersToRemove->removeAllValues();
    }

    if (m_toAdd) {
        m_toAdd = false;
        for (unsigned int i = 0; i < m_handlersToAdd->count(); ++i) {
            SGTouchHandler* handler = static_cast<SGTouchHandler*>(m_handlersToAdd->objectAtIndex(i));
            // The queue mixes both kinds of handler and does not record the list given to
            // addDelegate(), so the handler's type selects it again.
            if (dynamic_cast<SGTargetedTouchHandler*>(handler) != nullptr) {
                forceAddHandler(handler, m_targetedHandlers);
            } else {
                forceAddHandler(handler, m_standardHandlers);
            }
        }
        m_handlersToAdd->removeAllObjects();
    }

    // Clearing comes last, so handlers queued during the same dispatch are dropped along with the
    // older ones.
    if (m_toQuit) {
        m_toQuit = false;
        m_standardHandlers->removeAllObjects();
        m_targetedHandlers->removeAllObjects();
    }
}

void SGTouchDispatcher::touchesBegan(SGSet* touches, SGEvent* event) {
    if (m_dispatchEvents) {
        // The parameter hides the method of the same name, so the call needs the explicit this.
        this->touches(touches, event, kTouchBegan);
    }
}

void SGTouchDispatcher::touchesMoved(SGSet* touches, SGEvent* event) {
    if (m_dispatchEvents) {
        this->touches(touches, event, kTouchMoved);
    }
}

void SGTouchDispatcher::touchesEnded(SGSet* touches, SGEvent* event) {
    if (m_dispatchEvents) {
        this->touches(touches, event, kTouchEnded);
    }
}

void SGTouchDispatcher::touchesCancelled(SGSet* touches, SGEvent* event) {
    if (m_dispatchEvents) {
        this->touches(touches, event, kTouchCancelled);
    }
}

} // namespace sg
