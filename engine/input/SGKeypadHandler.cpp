/*
 * Holds the delegate's reference from construction to destruction by a cross-cast to SGObject; a
 * delegate without that base is kept as a bare pointer and must outlive the handler.
 */
#include "engine/input/SGKeypadHandler.h"

#include "engine/input/SGKeypadDelegate.h"

namespace sg {

SGKeypadHandler::SGKeypadHandler(SGKeypadDelegate* delegate) : m_delegate(delegate) {
    if (auto* object = dynamic_cast<SGObject*>(m_delegate)) {
        object->retain();
    }
}

SGKeypadHandler::~SGKeypadHandler() {
    if (auto* object = dynamic_cast<SGObject*>(m_delegate)) {
        object->release();
    }
}

SGKeypadHandler* SGKeypadHandler::createRetained(SGKeypadDelegate* delegate) {
    return delegate ? new SGKeypadHandler(delegate) : nullptr;
}

} // namespace sg
