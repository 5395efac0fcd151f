/*
 * Stores one registration: whom to call, through which member function, under which name and for
 * which sender. Only the handler can change after construction; it starts at 0.
 */
#include "engine/base/SGNotificationObserver.h"

namespace sg {

SGNotificationObserver::SGNotificationObserver(SGObject* observerTarget, SGNotificationSelector observerSelector,
                                               const char* notificationName, SGObject* sender)
    : target(observerTarget),
      selector(observerSelector),
      name(notificationName != nullptr ? notificationName : ""),
      object(sender),
      handler(0) {}

SGObject* SGNotificationObserver::getTarget() const {
    return target;
}

SGNotificationSelector SGNotificationObserver::getSelector() const {
    return selector;
}

// The returned pointer refers to this observer's own copy of the name and must not be used after
// the observer is destroyed.
const char* SGNotificationObserver::getName() const {
    return name.c_str();
}

SGObject* SGNotificationObserver::getObject() const {
    return object;
}

int SGNotificationObserver::getHandler() const {
    return handler;
}

void SGNotificationObserver::setHandler(int value) {
    handler = value;
}

} // namespace sg
