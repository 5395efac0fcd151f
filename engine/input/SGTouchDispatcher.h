#pragma once

#include "engine/director/EGLTouchDelegate.h"
#include "engine/base/SGObject.h"

namespace sg {

class SGArray;
class SGTouchDelegate;
class SGTouchHandler;
struct RawPointerArray;

// Hands the GL view's touches to the registered delegates: first one touch at a time to the
// targeted handlers (ascending priority, claiming and swallowing), then the remaining set to the
// standard handlers. Registrations and removals made while a dispatch runs wait until it ends.
// Main thread only.
class SGTouchDispatcher : public SGObject, public EGLTouchDelegate {
public:
    // Kinds of change passed to touches().
    enum TouchKind { kTouchBegan = 0, kTouchMoved = 1, kTouchEnded = 2, kTouchCancelled = 3 };

    SGTouchDispatcher();
    // Releases every handler.
    ~SGTouchDispatcher() override;

    // Empty handler lists, nothing pending, events delivered; returns true.
    bool init();

    bool isDispatchEvents() const { return m_dispatchEvents; }
    // With false the four touch-set operations deliver nothing.
    void setDispatchEvents(bool dispatchEvents) { m_dispatchEvents = dispatchEvents; }

    // A delegate already registered in that list is not added again. A new handler goes before
    // existing handlers of equal priority. A null delegate is ignored.
    void addStandardDelegate(SGTouchDelegate* delegate, int priority);
    void addTargetedDelegate(SGTouchDelegate* delegate, int priority, bool swallowsTouches);
    // Removes the delegate's standard and targeted handler; unknown or null: nothing.
    void removeDelegate(SGTouchDelegate* delegate);
    // Empties both lists (after the running dispatch, if any).
    void removeAllDelegates();

    // Delivers one kind of change for a set of touches; the event may be null.
    void touches(SGSet* touches, SGEvent* event, int kind);

    void touchesBegan(SGSet* touches, SGEvent* event) override;
    void touchesMoved(SGSet* touches, SGEvent* event) override;
    void touchesEnded(SGSet* touches, SGEvent* event) override;
    void touchesCancelled(SGSet* touches, SGEvent* event) override;

private:
    SGTouchDispatcher(const SGTouchDispatcher&) = delete;
    SGTouchDispatcher& operator=(const SGTouchDispatcher&) = delete;

    void addDelegate(SGTouchHandler* handler, SGArray* list);
    void forceAddHandler(SGTouchHandler* handler, SGArray* list);
    void forceRemoveDelegate(SGTouchDelegate* delegate);
    void releaseStorage();

    SGArray* m_targetedHandlers;
    SGArray* m_standardHandlers;
    bool m_locked;
    bool m_toAdd;
    bool m_toRemove;
    SGArray* m_handlersToAdd;
    // Delegates waiting for removal; not retained.
    RawPointerArray* m_handlersToRemove;
    bool m_toQuit;
    bool m_dispatchEvents;
};

} // namespace sg
