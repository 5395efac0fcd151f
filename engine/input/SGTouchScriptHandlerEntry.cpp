/*
 * Bundles a script handler with touch settings that stay fixed after construction, so other
 * settings need a new entry.
 */
#include "engine/input/SGTouchScriptHandlerEntry.h"

namespace sg {

SGTouchScriptHandlerEntry::SGTouchScriptHandlerEntry(int handler, bool multipleTouches, int priority,
                                                     bool swallowsTouches)
    : SGScriptHandlerEntry(handler),
      m_multipleTouches(multipleTouches),
      m_priority(priority),
      m_swallowsTouches(swallowsTouches) {}

SGTouchScriptHandlerEntry* SGTouchScriptHandlerEntry::create(int handler, bool multipleTouches, int priority,
                                                             bool swallowsTouches) {
    auto* entry = new SGTouchScriptHandlerEntry(handler, multipleTouches, priority, swallowsTouches);
    // The pool takes over the creation reference; a caller that keeps the entry must retain it.
    entry->autorelease();
    return entry;
}

} // namespace sg
