#pragma once

#include "engine/scheduling/SGScriptHandlerEntry.h"

namespace sg {

// Script handler entry of a layer's touches: mode, priority and swallowing for the touch dispatcher.
class SGTouchScriptHandlerEntry : public SGScriptHandlerEntry {
public:
    // Autoreleased entry with the next entry id.
    static SGTouchScriptHandlerEntry* create(int handler, bool multipleTouches, int priority, bool swallowsTouches);

    bool isMultipleTouches() const { return m_multipleTouches; }
    int getPriority() const { return m_priority; }
    bool getSwallowsTouches() const { return m_swallowsTouches; }

private:
    SGTouchScriptHandlerEntry(int handler, bool multipleTouches, int priority, bool swallowsTouches);

    bool m_multipleTouches;
    int m_priority;
    bool m_swallowsTouches;
};

} // namespace sg
