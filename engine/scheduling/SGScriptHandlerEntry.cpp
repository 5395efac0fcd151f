#include "engine/scheduling/SGScriptHandlerEntry.h"

#include "engine/scheduling/SGScriptEngine.h"
#include "engine/scheduling/SGScriptEngineSlot.h"

namespace sg {

namespace {
// Process-wide entry counter; each new entry takes counter + 1.
int g_entryCounter = 0;
} // namespace

SGScriptHandlerEntry::SGScriptHandlerEntry(int handler) : m_handler(handler), m_entryId(++g_entryCounter) {}

SGScriptHandlerEntry::~SGScriptHandlerEntry() {
    if (SGScriptEngine* engine = sharedScriptEngineSlot()->getScriptEngine()) {
        engine->removeScriptHandler(m_handler);
    }
}

} // namespace sg
