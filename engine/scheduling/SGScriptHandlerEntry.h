#pragma once

#include "engine/base/SGObject.h"

namespace sg {

// A script handler id with a process-wide entry id (the first entry made has id 1).
// Destroying the entry asks the installed script engine, if any, to drop the handler.
class SGScriptHandlerEntry : public SGObject {
public:
    ~SGScriptHandlerEntry() override;

    int getHandler() const { return m_handler; }
    int getEntryId() const { return m_entryId; }

protected:
    explicit SGScriptHandlerEntry(int handler);

private:
    int m_handler;
    int m_entryId;
};

} // namespace sg
