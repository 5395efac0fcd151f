/*
 * Keeps a touch delegate alive while its registration exists, by counting a reference on the
 * delegate's SGObject side.
 */
#include "engine/input/SGTouchHandler.h"

#include "engine/input/SGTouchDelegate.h"

namespace sg {

namespace {
SGObject* objectOf(SGTouchDelegate* delegate) {
    return delegate != nullptr ? dynamic_cast<SGObject*>(delegate) : nullptr;
}
} // namespace

SGTouchHandler::SGTouchHandler(SGTouchDelegate* delegate, int priority)
    : m_delegate(nullptr), m_priority(priority), m_enabledSelectors(0) {
    setDelegate(delegate);
}

SGTouchHandler::~SGTouchHandler() {
    if (SGObject* object = objectOf(m_delegate)) {
        object->release();
    }
}

void SGTouchHandler::setDelegate(SGTouchDelegate* delegate) {
    // Retaining first keeps the object alive when the delegate being set is the one already held
    // on its last reference.
    if (SGObject* object = objectOf(delegate)) {
        object->retain();
    }
    if (SGObject* object = objectOf(m_delegate)) {
        object->release();
    }
    m_delegate = delegate;
}

} // namespace sg
